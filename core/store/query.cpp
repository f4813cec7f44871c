/*
 * Turns a Query into SQL text for SQLite, with a `?` for each value and the values in a list
 * beside it. where_clause writes the conditions for select_sql, count_sql and sum_sql alike, so
 * all three pick records by the same rules. Table and member names go into the text itself, and
 * values reach the statement through bind_parameters. The list must follow the order of the `?`
 * marks, so whatever adds a mark adds its value at the same point.
 */
#include "core/store/query.h"

#include "core/store/schema.h"
#include "core/store/sqlite.h"

#include <algorithm>

namespace brindle {

namespace {

// Three values give "?, ?, ?" and none gives an empty text.
std::string placeholders(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += i == 0 ? "?" : ", ?";
    return text;
}

// Returns an empty text when there are no conditions and otherwise starts with " WHERE ".
// select_sql relies on this when it chooses between WHERE and AND for its own term.
std::string where_clause(std::string_view table, const Query& query, std::vector<Json>& parameters) {
    std::string clause;
    for (const auto& condition : query.where) {
        // A unary plus keeps the planner from using an index for the term.
        std::string unindexed = query.walk_order ? "+" : "";
        // The plain column serves the tests for NULL, and the collated form serves the comparisons
        // with a value.
        std::string column = unindexed + member_sql(table, condition.member);
        std::string member = unindexed + collated_member_sql(table, condition.member);
        std::string term;
        switch (condition.kind) {
        case Condition::Kind::equals:
            term = member + " = ?";
            parameters.push_back(condition.value);
            break;
        case Condition::Kind::absent:
            term = column + " IS NULL";
            break;
        case Condition::Kind::present:
            term = column + " IS NOT NULL";
            break;
        case Condition::Kind::at_least:
            term = member + " >= ?";
            parameters.push_back(condition.value);
            break;
        case Condition::Kind::at_most:
            term = member + " <= ?";
            parameters.push_back(condition.value);
            break;
        case Condition::Kind::refers_to:
        case Condition::Kind::refers_to_none: {
            std::string targets = "SELECT id FROM " + quoted(table_schema(condition.table).name);
            // An empty list with one_of must match nothing, so the filter is still written: SQLite
            // accepts "IN ()" and finds it false for every row. An empty list with all_but
            // excludes nothing, so the filter is left out and every key of the table counts.
            if (!condition.values.empty() || condition.match == Condition::Match::one_of) {
                targets += " WHERE " + collated_member_sql(condition.table, condition.field) +
                           (condition.match == Condition::Match::all_but ? " NOT IN (" : " IN (") +
                           placeholders(condition.values.size()) + ")";
                parameters.insert(parameters.end(), condition.values.begin(), condition.values.end());
            }
            // In SQL, NULL NOT IN a non-empty set is NULL, not true, so a record without the
            // member would drop out. The IS NULL test keeps it for refers_to_none.
            if (condition.kind == Condition::Kind::refers_to)
                term = member + " IN (" + targets + ")";
            else
                term = "(" + column + " IS NULL OR " + member + " NOT IN (" + targets + "))";
            break;
        }
        }
        clause += (clause.empty() ? " WHERE " : " AND ") + term;
    }
    return clause;
}

} // namespace

QuerySql select_sql(std::string_view table, const Query& query, KeyOrder key_order) {
    QuerySql sql;
    // The detached member is read only when the records are to have it.
    const TableSchema& schema = table_schema(table);
    auto names_detached = [&](const std::vector<std::string>& members) {
        return std::find(members.begin(), members.end(), schema.detached_member) != members.end();
    };
    // True when the detached member is omitted, or when `only` is given and does not name it. This
    // is all that `only` decides here: the SQL does not strip the other members.
    bool without_detached =
        names_detached(query.omit) || (!query.only.empty() && !names_detached(query.only));
    std::string doc = without_detached ? "doc" : record_sql(schema);
    if (!query.omit.empty()) {
        // Omitting a and b from the plain doc gives json_remove(doc, '$.a', '$.b').
        doc = "json_remove(" + doc;
        for (const auto& member : query.omit)
            doc += ", '$." + member + "'";
        doc += ")";
    }
    sql.text = "SELECT id, " + doc + " FROM " + quoted(table) + where_clause(table, query, sql.parameters);
    if (!query.order_by.empty()) {
        std::string column = member_sql(table, query.order_by);
        std::string expression = collated_member_sql(table, query.order_by);
        // Records without the ordering member are not read at all. The id at the end settles ties,
        // so the order is complete and pages read one after another neither repeat nor skip a
        // record while the data stays the same.
        sql.text += (query.where.empty() ? " WHERE " : " AND ") + column + " IS NOT NULL ORDER BY " +
                    expression + (query.order == Order::ascending ? " ASC" : " DESC") + ", id" +
                    (query.ties == Order::ascending ? " ASC" : " DESC");
    } else if (key_order == KeyOrder::in_sql) {
        sql.text += " ORDER BY id ASC";
    }
    // These marks end the text, so their values are added last. SQLite takes a negative limit as
    // no limit, so the default of -1 reads everything, and it allows OFFSET only after a LIMIT.
    sql.text += " LIMIT ? OFFSET ?";
    sql.parameters.emplace_back(query.limit);
    sql.parameters.emplace_back(query.offset);
    return sql;
}

QuerySql count_sql(std::string_view table, const Query& query) {
    QuerySql sql;
    sql.text = "SELECT count(*) FROM " + quoted(table) + where_clause(table, query, sql.parameters);
    return sql;
}

QuerySql sum_sql(std::string_view table, std::string_view member, const Query& query) {
    QuerySql sql;
    // In SQL the sum over no rows is NULL, which coalesce turns into 0.
    sql.text = "SELECT coalesce(sum(" + member_sql(table, member) + "), 0) FROM " + quoted(table) +
               where_clause(table, query, sql.parameters);
    return sql;
}

void bind_parameters(sqlite::Statement& statement, const std::vector<Json>& parameters) {
    // SQLite counts parameters from 1, not 0.
    int position = 1;
    for (const auto& parameter : parameters)
        bind_member(statement, position++, parameter);
}

void bind_member(sqlite::Statement& statement, int position, const Json& value) {
    // An instant is bound as its number of milliseconds, before the tests for plain JSON types.
    if (auto ms = instant_of(value)) {
        statement.bind(position, *ms);
        return;
    }
    // Booleans become 1 or 0. What is left at the end, such as null, an object or an array, is
    // bound as NULL, and an "equals" condition on NULL matches no record.
    if (value.is_string())
        statement.bind(position, value.get_ref<const std::string&>());
    else if (value.is_boolean())
        statement.bind(position, std::int64_t(value.get<bool>() ? 1 : 0));
    else if (value.is_number_integer() || value.is_number_unsigned())
        statement.bind(position, value.get<std::int64_t>());
    else if (value.is_number_float())
        statement.bind(position, value.get<double>());
    else
        statement.bind_null(position);
}

std::string quoted(std::string_view name) {
    return "\"" + std::string(name) + "\"";
}

} // namespace brindle
