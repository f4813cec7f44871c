import { defineConfig } from "vitest/config";

// The end-to-end tests drive a real `brindle serve` and a headless Chromium,
// one file at a time: the machine is small and each test owns its server.
export default defineConfig({
  test: {
    include: ["e2e/**/*.test.ts"],
    environment: "node",
    fileParallelism: false,
    maxWorkers: 1,
    testTimeout: 60_000,
    hookTimeout: 60_000,
  },
});
