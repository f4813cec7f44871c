import { Link } from "../components/Link";
import { useNavigation } from "./navigation";
import { paths } from "./paths";
import { isWithin } from "./routeMatch";
import { TabIcon, type TabIconName } from "./TabIcon";
import "./TabBar.css";

interface Tab {
  route: string;
  label: string;
  icon: TabIconName;
}

const tabs: readonly Tab[] = [
  { route: paths.dashboard(), label: "Home", icon: "gauge" },
  { route: paths.log(), label: "Log", icon: "pen" },
  { route: paths.clients(), label: "Clients", icon: "people" },
  { route: paths.invoices(), label: "Invoices", icon: "page" },
  { route: paths.reports(), label: "Reports", icon: "chart" },
  { route: paths.expenses(), label: "Expenses", icon: "receipt" },
  { route: paths.settings(), label: "Settings", icon: "gear" },
];

export function TabBar() {
  const { pathname } = useNavigation();
  return (
    <nav className="tab-bar" aria-label="Main">
      {tabs.map((tab) => {
        const active = isWithin(pathname, tab.route);
        return (
          <Link
            key={tab.route}
            to={tab.route}
            className="tab-bar__tab"
            aria-current={active ? "page" : undefined}
          >
            <TabIcon name={tab.icon} />
            <span className="tab-bar__label">{tab.label}</span>
          </Link>
        );
      })}
    </nav>
  );
}
