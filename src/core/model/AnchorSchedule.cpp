#include "core/model/AnchorSchedule.h"

#include "core/foundation/Json.h"
#include "core/model/JsonForms.h"

namespace kestrova {

AnchorSchedule AnchorSchedule::fromJson(const JsonReader& reader) {
    JsonForms::expectObject(reader);
    AnchorSchedule schedule;
    schedule.id = reader.required("id").uuid();
    schedule.minuteOfDay = reader.required("minuteOfDay").integer();
    schedule.days = Weekdays::fromJson(reader.required("days"));
    if (auto lift = reader.optional("liftMinuteOfDay")) {
        schedule.liftMinuteOfDay = lift->integer();
    }
    return schedule;
}

OrderedJson AnchorSchedule::toJson() const {
    OrderedJson json = OrderedJson::object();
    json["id"] = JsonWrite::uuid(id);
    json["minuteOfDay"] = minuteOfDay;
    json["days"] = days.toJson();
    if (liftMinuteOfDay) {
        json["liftMinuteOfDay"] = *liftMinuteOfDay;
    }
    return json;
}

}  // namespace kestrova
