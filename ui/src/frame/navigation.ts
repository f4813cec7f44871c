import { createContext, useContext } from "react";

export interface NavigateOptions {
  /** Replace the current history entry instead of adding one. */
  replace?: boolean;
}

export interface Navigation {
  pathname: string;
  search: string;
  navigate: (to: string, options?: NavigateOptions) => void;
}

export const NavigationContext = createContext<Navigation | undefined>(
  undefined,
);

/** The parameters of the matched route, e.g. `{ id }` for "invoices/:id". */
export const RouteParamsContext = createContext<
  Readonly<Record<string, string>>
>({});

export function useNavigation(): Navigation {
  const navigation = useContext(NavigationContext);
  if (!navigation) throw new Error("useNavigation needs a RouterProvider");
  return navigation;
}

export function useNavigate(): Navigation["navigate"] {
  return useNavigation().navigate;
}

export interface CurrentRoute {
  pathname: string;
  params: Readonly<Record<string, string>>;
  query: URLSearchParams;
}

/** The path, route parameters and query of the screen being shown. */
export function useRoute(): CurrentRoute {
  const { pathname, search } = useNavigation();
  const params = useContext(RouteParamsContext);
  return { pathname, params, query: new URLSearchParams(search) };
}
