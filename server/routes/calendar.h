#pragma once

namespace brindle {

class RouteTable;
struct ApiContext;
struct ClientForm;

// The client form's calendar reminder controls.
void add_calendar_routes(RouteTable& routes, ApiContext& context);

// Before a client is saved: while an account is connected, brings the client's recorded reminder
// event in line with the form (replaced, or deleted when the form has no cycle). Calendar's failures
// are ignored; the client is saved as built.
void keep_client_reminder_in_step(ApiContext& context, const ClientForm& form);

} // namespace brindle
