import { request } from "./client";
import { invokeHost, isDesktopHost } from "../frame/host";

// Files the server produces. Each answers as an attachment with its name; a
// browser saves it as a download, the desktop window with its save dialog (or
// into the one folder chosen for a set of files).

/** A file the server offers: its download name and where to fetch it. */
export interface DownloadableFile {
  /** "clients.csv" */
  name: string;
  /** "/api/exports/csv/clients.csv" */
  url: string;
}

/** The four CSV files of the whole store, in the order they are saved. */
export function csvExportFiles(): Promise<DownloadableFile[]> {
  return request<{ files: DownloadableFile[] }>("GET", "/api/exports/csv").then(
    (answer) => answer.files,
  );
}

/** The four header-only CSV templates, in the order they are saved. */
export function csvTemplateFiles(): Promise<DownloadableFile[]> {
  return request<{ files: DownloadableFile[] }>(
    "GET",
    "/api/exports/csv-templates",
  ).then((answer) => answer.files);
}

/** Starts the download of `url`, saved as `name`, as a link with `download` would. */
export function downloadFile(url: string, name: string): void {
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  link.rel = "noopener";
  link.style.display = "none";
  document.body.append(link);
  link.click();
  link.remove();
}

/** The pause between the files of a set, which keeps their saves apart. */
export const pauseBetweenFiles = 250;

function pause(milliseconds: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, milliseconds));
}

/**
 * Downloads `files` one after another, `pauseBetweenFiles` apart. In the
 * desktop window the user first picks one folder for all of them; answers
 * false, having saved nothing, when that question is cancelled.
 */
export async function downloadFiles(
  files: readonly DownloadableFile[],
): Promise<boolean> {
  if (files.length === 0) return true;
  if (isDesktopHost()) {
    const chosen = await invokeHost<boolean>("choose_download_folder", {
      names: files.map((file) => file.name),
    });
    if (!chosen) return false;
  }
  for (const [index, file] of files.entries()) {
    if (index > 0) await pause(pauseBetweenFiles);
    downloadFile(file.url, file.name);
  }
  return true;
}
