import { useJobs } from "../api/jobs";
import { JobProgress } from "../components/JobProgress";
import { useJobsShownInPlace } from "../components/jobsShownInPlace";

/**
 * A slim line under the header for each running job that no screen draws
 * where it was started: work started in another tab, or before a reload.
 */
export function RunningJobs() {
  const jobs = useJobs();
  const inPlace = useJobsShownInPlace();
  const running = jobs.filter(
    (job) => job.status === "running" && !inPlace.has(job.id),
  );
  return (
    <div className="running-jobs" aria-label="Work in progress">
      {running.map((job) => (
        <JobProgress key={job.id} job={job} compact />
      ))}
    </div>
  );
}
