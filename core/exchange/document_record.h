#pragma once

#include "core/store/bulk_insert.h"
#include "core/store/json_text.h"
#include "core/store/value.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

// A record read from an export document: decoded, and in the stored encoding.
struct DocumentRecord {
    Json record;
    std::string stored;
};

// Decodes a row of an export document (an object). Besides the value types of the store's own
// encoding (record_codec.h) it reads two that the format's reference library writes: "#", a value
// written as "#" followed by the key path of an earlier value of the record that it equals, and
// "arrayNonindexKeys", which marks a plain array. A row that needs neither keeps its text as written;
// one that uses them is encoded again in the store's own form. Fails with the codec's messages.
// `written`, when given, is the row's text, known to be what dumping `row` gives (JsonReader's
// capture), and is kept instead of dumping the row again.
DocumentRecord read_document_record(Json row, const std::string* written = nullptr);

// Reads the rows to write for rows of an export document whose text is in the stored form
// (JsonReader's capture), without building them whole, keeping its working space from one row to the
// next.
class StoredRowDecoder {
  public:
    // The row's key and the values of the table's `columns` (column_members), decoded as
    // read_document_record would decode them. Nothing when the row may need the whole decoder: a
    // wrapped record, the format library's types, value types below the top level, or anything the
    // decoder would refuse, so that it refuses it.
    std::optional<EncodedRow> decode(const std::string& text, const std::vector<std::string_view>& columns);

  private:
    std::vector<JsonTextMember> m_members;
    std::vector<JsonTextMember> m_types;
};

} // namespace brindle
