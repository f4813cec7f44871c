import type { JobState } from "../api/jobs";
import { useShownInPlace } from "./jobsShownInPlace";
import { useDelayedFlag } from "./useDelayedFlag";
import "./JobProgress.css";

/**
 * A running job's phase and a bar of its done/total (moving back and forth
 * while the total is unknown), drawn once the job has run for half a second
 * so that quick work does not flash. `compact` is the frame's slim line;
 * otherwise the progress is drawn where the work was started.
 */
export function JobProgress({
  job,
  compact = false,
}: {
  job: JobState;
  compact?: boolean;
}) {
  const running = job.status === "running";
  useShownInPlace(job.id, !compact);
  const shown = useDelayedFlag(running);
  if (!shown) return null;

  const known = job.total > 0;
  const percent = known
    ? Math.min(100, Math.max(0, (job.done / job.total) * 100))
    : 0;
  return (
    <div
      className={
        compact ? "job-progress job-progress--compact" : "job-progress"
      }
      data-job-kind={job.kind}
    >
      <span className="job-progress__phase" role="status">
        {job.phase}
      </span>
      <div
        className="job-progress__track"
        role="progressbar"
        aria-label={job.phase === "" ? "Working" : job.phase}
        aria-valuemin={0}
        aria-valuemax={known ? job.total : undefined}
        aria-valuenow={known ? Math.min(job.done, job.total) : undefined}
      >
        <div
          className={
            known
              ? "job-progress__bar"
              : "job-progress__bar job-progress__bar--indeterminate"
          }
          style={known ? { width: `${percent}%` } : undefined}
        />
      </div>
    </div>
  );
}
