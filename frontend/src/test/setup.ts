// Set-up of every front-end unit test file. Files that render nothing run in
// the plain Node environment (cheap to start); *.test.tsx files, and *.test.ts
// files that start with the line `// @vitest-environment jsdom`, run in jsdom
// and get the DOM set-up as well; the *.test.tsx files also get react-setup.ts
// (their project's set-up file in vite.config.ts).
if (typeof document !== "undefined") await import("./dom-setup");
export {};
