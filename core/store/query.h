#pragma once

#include "core/store/value.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

namespace sqlite {
class Statement;
}

enum class Order { ascending, descending };

// A condition on a member of the records of a table, for select() and count().
struct Condition {
    enum class Kind {
        equals,        // the member equals `value`
        absent,        // the record has no such member
        present,       // the record has the member
        at_least,      // the member is `value` or more
        at_most,       // the member is `value` or less
        refers_to,     // the member is the key of a record of `table` whose `field` matches
        refers_to_none // the member is absent, or is not the key of any such record
    };
    // Which records of `table` match for refers_to and refers_to_none: those whose `field` is one
    // of `values` (or, with Match::all_but, is none of them).
    enum class Match { one_of, all_but };

    std::string member;
    Kind kind = Kind::equals;
    Json value;
    std::string table;
    std::string field;
    std::vector<Json> values;
    Match match = Match::one_of;

    static Condition equals(std::string name, Json bound) {
        return {std::move(name), Kind::equals, std::move(bound)};
    }
    static Condition absent(std::string name) { return {std::move(name), Kind::absent}; }
    static Condition present(std::string name) { return {std::move(name), Kind::present}; }
    static Condition at_least(std::string name, Json bound) {
        return {std::move(name), Kind::at_least, std::move(bound)};
    }
    static Condition at_most(std::string name, Json bound) {
        return {std::move(name), Kind::at_most, std::move(bound)};
    }
    static Condition refers_to(std::string name, std::string other_table, std::string other_field,
                               std::vector<Json> matching, Match how = Match::one_of) {
        return {std::move(name),        Kind::refers_to,     nullptr, std::move(other_table),
                std::move(other_field), std::move(matching), how};
    }
    static Condition refers_to_none(std::string name, std::string other_table, std::string other_field,
                                    std::vector<Json> matching, Match how = Match::one_of) {
        return {std::move(name),        Kind::refers_to_none, nullptr, std::move(other_table),
                std::move(other_field), std::move(matching),  how};
    }

  private:
    Condition(std::string name, Kind compared, Json bound = nullptr, std::string other_table = {},
              std::string other_field = {}, std::vector<Json> matching = {}, Match how = Match::one_of)
        : member(std::move(name)), kind(compared), value(std::move(bound)), table(std::move(other_table)),
          field(std::move(other_field)), values(std::move(matching)), match(how) {}
};

// Records of one table that meet every condition, ordered by a member (ties in key order).
struct Query {
    std::vector<Condition> where;
    std::string order_by; // empty: key order
    Order order = Order::ascending;
    std::int64_t offset = 0;
    std::int64_t limit = -1;
    // Read by walking the order, testing each record, rather than by looking up the records that meet
    // the conditions and sorting them: the faster way to a short first page when many records match.
    bool walk_order = false;
    Order ties = Order::ascending; // the key order of records equal in `order_by`
    // Members left out of the records read (large ones a list does not show); count() ignores it.
    std::vector<std::string> omit;
    // When given, the only members of the records read: the others are passed over unbuilt, for
    // reading a few figures from many records. count() ignores it.
    std::vector<std::string> only;
};

// The SQL text of a query over one table, with a `?` for each parameter, and the parameters in order.
struct QuerySql {
    std::string text;
    std::vector<Json> parameters;
};

// Whether a query that reads in key order leaves that order to the caller.
enum class KeyOrder { in_sql, by_caller };

// "SELECT id, doc": the records that meet the conditions, in the query's order, one page of them. With
// KeyOrder::by_caller, a query without `order_by` names no order at all and the caller sorts by key.
QuerySql select_sql(std::string_view table, const Query& query, KeyOrder key_order = KeyOrder::in_sql);
// "SELECT count(*)": how many records meet the conditions (order and page do not count).
QuerySql count_sql(std::string_view table, const Query& query);
// The sum of a whole-number member over the records that meet the conditions (0 when none does).
QuerySql sum_sql(std::string_view table, std::string_view member, const Query& query);

// Binds each parameter as a member value, from position 1.
void bind_parameters(sqlite::Statement& statement, const std::vector<Json>& parameters);
// Binds a member value the way the index columns hold it, so that equality on an index matches.
void bind_member(sqlite::Statement& statement, int position, const Json& value);

// A table or column name as an SQL identifier.
std::string quoted(std::string_view name);

} // namespace brindle
