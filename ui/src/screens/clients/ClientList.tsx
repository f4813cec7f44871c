import { clientTables, getClients } from "../../api/clients";
import { useLiveView } from "../../api/liveView";
import { Icon } from "../../components/Icon";
import { Link } from "../../components/Link";
import { ViewError } from "../../components/ViewError";
import { paths } from "../../frame/paths";
import "./ClientList.css";

/** The Clients tab: every client in stored-name order, and the button that adds one. */
export function ClientList() {
  const { data, error } = useLiveView(getClients, clientTables);

  return (
    <div className="client-list-screen">
      <h1 className="client-list-screen__title">Clients</h1>
      <ViewError error={error} />
      {data &&
        (data.clients.length === 0 ? (
          <div className="client-list-empty">
            <Icon
              name="users"
              size={56}
              strokeWidth={1.25}
              className="client-list-empty__icon"
            />
            <p className="client-list-empty__text">No clients yet</p>
          </div>
        ) : (
          <ul className="client-list">
            {data.clients.map((client) => (
              <li key={client.id}>
                <Link
                  to={paths.editClient(client.id)}
                  className="client-list-row"
                >
                  <span className="client-list-row__text">
                    <span className="client-list-row__name">{client.name}</span>
                    <span className="client-list-row__detail">
                      <span className="client-list-row__rates">
                        {client.rateLine}
                      </span>
                      {client.email !== null && (
                        <span className="client-list-row__email">
                          · {client.email}
                        </span>
                      )}
                    </span>
                  </span>
                  <Icon
                    name="chevronRight"
                    size={16}
                    className="client-list-row__chevron"
                  />
                </Link>
              </li>
            ))}
          </ul>
        ))}
      <div className="client-list-screen__spacer" />
      <div className="client-list-add">
        <Link
          to={paths.newClient()}
          className="client-list-add__button"
          aria-label="New client"
        >
          <Icon name="plus" size={24} strokeWidth={2.25} />
        </Link>
      </div>
    </div>
  );
}
