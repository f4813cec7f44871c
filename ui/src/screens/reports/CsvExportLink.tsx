import { Icon } from "../../components/Icon";

/** "Export CSV": the server writes the file; the browser (or the host) saves it under its name. */
export function CsvExportLink({ href, name }: { href: string; name: string }) {
  return (
    <a href={href} download={name} className="report-control">
      <Icon name="download" size={16} />
      Export CSV
    </a>
  );
}
