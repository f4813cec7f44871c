// Path matching for the route table. Patterns are written without the leading
// "/" ("log/:type/:id/edit"); ":name" marks a parameter segment.

export interface RouteMatch<R> {
  route: R;
  params: Record<string, string>;
}

function decodeSegment(segment: string): string {
  try {
    return decodeURIComponent(segment);
  } catch {
    return segment;
  }
}

export function pathSegments(pathname: string): string[] {
  return pathname
    .split("/")
    .filter((segment) => segment !== "")
    .map(decodeSegment);
}

/** True when `a` has a static segment at the first place where the two differ. */
function outranks(a: readonly boolean[], b: readonly boolean[]): boolean {
  for (let i = 0; i < a.length; i++) {
    if (a[i] !== b[i]) return a[i] === true;
  }
  return false;
}

/**
 * Finds the route for a path. Where several patterns fit, a static segment
 * wins over a parameter segment at the same place, whatever the table order:
 * "/invoices/history" is the invoice history, never invoice "history".
 */
export function matchRoute<R extends { path: string }>(
  routes: readonly R[],
  pathname: string,
): RouteMatch<R> | undefined {
  const segments = pathSegments(pathname);
  let best: RouteMatch<R> | undefined;
  let bestRank: boolean[] = [];

  for (const route of routes) {
    const pattern = route.path.split("/");
    if (pattern.length !== segments.length) continue;

    const params: Record<string, string> = {};
    const rank: boolean[] = [];
    const fits = pattern.every((part, i) => {
      const segment = segments[i] ?? "";
      if (part.startsWith(":")) {
        params[part.slice(1)] = segment;
        rank.push(false);
        return true;
      }
      rank.push(true);
      return part === segment;
    });

    if (fits && (best === undefined || outranks(rank, bestRank))) {
      best = { route, params };
      bestRank = rank;
    }
  }
  return best;
}

/** True when `pathname` is `route` or lies below it ("/log/history" is within "/log", "/logs" is not). */
export function isWithin(pathname: string, route: string): boolean {
  return pathname === route || pathname.startsWith(route + "/");
}
