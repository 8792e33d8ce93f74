/*
 * Converts one Anchor schedule to and from JSON. The identifier, the minute and the days are read
 * as required keys, while the lift time may be absent. An absent lift time is also left out on
 * writing, so it stays distinct from a lift at minute 0.
 */
#include "core/model/AnchorSchedule.h"

#include "foundation/Json.h"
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
    JsonForms::ObjectWriter json(4);
    json.add("id", JsonWrite::uuid(id));
    json.add("minuteOfDay", minuteOfDay);
    json.add("days", days.toJson());
    if (liftMinuteOfDay) {
        json.add("liftMinuteOfDay", *liftMinuteOfDay);
    }
    return json.done();
}

}  // namespace kestrova
