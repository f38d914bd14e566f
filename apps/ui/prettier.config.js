// Prettier's defaults are the tree's style (double quotes, semicolons, trailing commas, arrow
// parentheses); the width matches the C++ side.
export default {
  printWidth: 100,
};
