export const interview = {
  loading: "Loading...",
  jobSelector: {
    placeholder: "Select Job Category",
    clear: "Clear",
    searchPlaceholder: "Search positions...",
    searchLanguagePlaceholder: "Search programming languages...",
    selectCategory: "Select Job Category",
    selectLanguage: "Select Programming Language",
    searchResults: "Search Results",
    customPositionCta: "Add custom role",
    customPositionPlaceholder: "Enter position name",
    back: "Back",
    noMatchingCategories: "No matching job categories found",
    noMatchingSubCategories: "No matching job subcategories found",
    noMatchingPositions: "No matching positions found",
    noMatchingLanguages: "No matching programming languages found",
  },
  startModal: {
    title: "Start Interview",
  },
};
