// Stands in for @testing-library/react in the *.test.ts files, which run
// without react-setup.ts (no unmounting between tests, no DOM matchers, the
// library's own one-second bound on polling queries). A test that renders
// React belongs in a *.test.tsx file.
throw new Error("@testing-library/react is for *.test.tsx files: rename the test file to .test.tsx");
