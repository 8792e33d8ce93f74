// The query is outside input: its texts are set as text, never as markup, and the picture
// is one of five fixed names.
"use strict";

const query = new URLSearchParams(location.search);
const pictures = ["spent", "blocked", "unset", "done", "soon"];
const title = query.get("t") || "";
const subtitle = query.get("s") || "";
const key = pictures.includes(query.get("k")) ? query.get("k") : "done";

document.getElementById("title").textContent = title;
document.getElementById("subtitle").textContent = subtitle;
document.getElementById("glass").src = "pictures/" + key + ".png";
document.title = title || "Kestrova";
if (query.get("d") === "1") {
  document.body.classList.add("drops");
}
