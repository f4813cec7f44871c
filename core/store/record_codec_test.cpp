/*
 * Checks the record encoding from both sides: the exact text that comes out, and the values that
 * decoding gives back. One record with a value of every replaced kind feeds the first two tests.
 * The later ones use small records and literal texts, so decoding also meets input that encoding
 * would not write, and type maps it must refuse.
 */
#include "core/base/failure.h"
#include "core/store/record_codec.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace brindle {

namespace {

// Besides the plain special values, one instant sits inside a list element and one under a name
// with "." and "~", so that key paths need an index and both escapes. The order of the assignments
// shows in the encoded text.
Json record_with_every_special_value() {
    Json record = Json::object();
    record["id"] = "a";
    record["createdAt"] = instant_value(1767225600123);
    record["broken"] = invalid_instant_value();
    record["nothing"] = undefined_value();
    record["ratio"] = std::numeric_limits<double>::quiet_NaN();
    record["up"] = std::numeric_limits<double>::infinity();
    record["down"] = -std::numeric_limits<double>::infinity();
    record["emailLog"] = Json::array({Json{{"sentAt", instant_value(5)}, {"to", Json::array({"a@b.c"})}}});
    record["odd.name~"] = instant_value(7);
    record["null"] = nullptr;
    record["unknownMember"] = Json{{"z", 1}, {"a", 2.5}};
    return record;
}

} // namespace

TEST(RecordCodec, WritesReplacedValuesWithTheirKeyPaths) {
    Json encoded = encode_record(record_with_every_special_value());
    // An invalid instant and a NaN number are both written "NaN"; only their types, "date" and
    // "nan", tell them apart.
    EXPECT_EQ(
        encoded.dump(),
        R"({"id":"a","createdAt":1767225600123,"broken":"NaN","nothing":0,"ratio":"NaN","up":"Infinity",)"
        R"("down":"-Infinity","emailLog":[{"sentAt":5,"to":["a@b.c"]}],"odd.name~":7,"null":null,)"
        R"("unknownMember":{"z":1,"a":2.5},"$types":{"createdAt":"date","broken":"date","nothing":"undef",)"
        R"("ratio":"nan","up":"infinity","down":"negativeInfinity","emailLog.0.sentAt":"date","odd~1name~0":"date"}})");
}

TEST(RecordCodec, RoundTripKeepsEveryValueAndMemberOrder) {
    Json original = record_with_every_special_value();
    // Going through text leaves "$types" as the only source for the special values.
    Json decoded = decode_record(Json::parse(encode_record(original).dump()));
    ASSERT_EQ(decoded.size(), original.size());
    EXPECT_EQ(instant_of(decoded["createdAt"]), 1767225600123);
    EXPECT_TRUE(is_instant(decoded["broken"]));
    EXPECT_FALSE(instant_of(decoded["broken"]));
    EXPECT_TRUE(is_undefined(decoded["nothing"]));
    // NaN is unequal to itself, which is also why the two records are compared below by their
    // encoded texts.
    EXPECT_TRUE(std::isnan(decoded["ratio"].get<double>()));
    EXPECT_EQ(decoded["up"].get<double>(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(decoded["down"].get<double>(), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(instant_of(decoded["emailLog"][0]["sentAt"]), 5);
    EXPECT_EQ(instant_of(decoded["odd.name~"]), 7);
    EXPECT_TRUE(decoded["null"].is_null());
    EXPECT_EQ(encode_record(decoded).dump(), encode_record(original).dump());
    std::vector<std::string> names;
    for (const auto& [name, value] : decoded.items())
        names.push_back(name);
    EXPECT_EQ(names.front(), "id");
    // The last name is the record's own, so "$types" is gone after decoding.
    EXPECT_EQ(names.back(), "unknownMember");
}

TEST(RecordCodec, RecordWithItsOwnTypesMemberIsWrapped) {
    Json plain = Json{{"id", "p"}, {"$types", "mine"}};
    // With nothing replaced, the wrapper's "$types" is just true.
    EXPECT_EQ(encode_record(plain).dump(), R"({"$":{"id":"p","$types":"mine"},"$types":true})");
    EXPECT_EQ(decode_record(encode_record(plain)), plain);

    Json dated = Json{{"id", "d"}, {"$types", "mine"}, {"at", instant_value(9)}};
    Json encoded = encode_record(dated);
    // The paths of a wrapped record are nested under "$", as the record is.
    EXPECT_EQ(encoded.dump(), R"({"$":{"id":"d","$types":"mine","at":9},"$types":{"$":{"at":"date"}}})");
    Json decoded = decode_record(encoded);
    EXPECT_EQ(decoded["$types"], "mine");
    EXPECT_EQ(instant_of(decoded["at"]), 9);
}

TEST(RecordCodec, DatesOutsideTheRangeOfDatesAreInvalid) {
    // Two numbers beyond ±8.64e15 milliseconds and a text that is no number: each stays a date,
    // but one without an instant.
    for (const char* text :
         {R"({"at":1e300,"$types":{"at":"date"}})", R"({"at":-8.7e15,"$types":{"at":"date"}})",
          R"({"at":"soon","$types":{"at":"date"}})"}) {
        Json decoded = decode_record(Json::parse(text));
        EXPECT_TRUE(is_instant(decoded["at"])) << text;
        EXPECT_FALSE(instant_of(decoded["at"])) << text;
    }
    // The limit itself still counts as a valid date.
    EXPECT_EQ(instant_of(decode_record(Json::parse(R"({"at":-8.64e15,"$types":{"at":"date"}})"))["at"]),
              -8640000000000000);
}

TEST(RecordCodec, RefusesBrokenTypeMaps) {
    // In the third text, index 3 lies past the end of a list of one element.
    const char* broken[] = {
        R"({"id":"x","at":1,"$types":{"at":"regexp"}})",
        R"({"id":"x","$types":{"missing":"date"}})",
        R"({"id":"x","list":[1],"$types":{"list.3":"date"}})",
        R"({"id":"x","$types":"date"})",
        R"([1,2])",
    };
    for (const char* text : broken)
        EXPECT_THROW(decode_record(Json::parse(text)), Failure) << text;
}

} // namespace brindle
