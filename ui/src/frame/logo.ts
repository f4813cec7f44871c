/**
 * The company logo as the header may show it: only an image held in the
 * address itself (`data:image/…`). Any other address, such as an http URL
 * from an imported file, would be fetched at every start, so it is left out.
 */
export function shownLogo(url: string | undefined): string | undefined {
  if (url === undefined) return undefined;
  return /^data:image\/[a-z0-9.+-]+[;,]/i.test(url.trim()) ? url : undefined;
}
