#pragma once

namespace brindle {

class Store;
class Transaction;

// Whether a Google account is connected: the Connection row "google" exists. The transaction must
// cover `connections`.
bool is_google_connected(Transaction& transaction);
bool is_google_connected(Store& store);

} // namespace brindle
