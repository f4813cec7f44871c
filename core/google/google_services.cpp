/*
 * Moves the shared transport, the configuration and the task runner into the service object.
 */
#include "core/google/google_services.h"

namespace brindle {

GoogleServices::GoogleServices(std::shared_ptr<HttpTransport> transport, GoogleConfig config, Post post)
    : m_transport(std::move(transport)), m_config(std::move(config)), m_post(std::move(post)) {}

} // namespace brindle
