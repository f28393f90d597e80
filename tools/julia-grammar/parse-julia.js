// Parses Julia files with the tree-sitter Julia grammar. Takes a file that lists the files
// to parse, one a line, and prints one line for each: the file, a tab, and "ok" or where
// the first error or missing node is ("error at 12:5 near: ...").
const fs = require('fs');
const path = require('path');
const Parser = require(path.join(__dirname, 'node_modules', 'tree-sitter'));
const Julia = require(path.join(__dirname, 'node_modules', 'tree-sitter-julia'));

const parser = new Parser();
parser.setLanguage(Julia);

function firstFault(node) {
  if (node.type === 'ERROR' || node.isMissing) return node;
  if (!node.hasError) return null;
  for (const child of node.children) {
    const found = firstFault(child);
    if (found) return found;
  }
  return node;
}

const files = fs.readFileSync(process.argv[2], 'utf8').split('\n').filter((line) => line.length > 0);
for (const file of files) {
  const text = fs.readFileSync(file, 'utf8');
  // the default buffer of the binding is too small for the largest models
  const tree = parser.parse(text, null, { bufferSize: Math.max(65536, 2 * text.length) });
  const fault = firstFault(tree.rootNode);
  if (!fault) {
    console.log(`${file}\tok`);
  } else {
    const where = `${fault.startPosition.row + 1}:${fault.startPosition.column + 1}`;
    const near = text.slice(fault.startIndex, fault.startIndex + 40).split('\n')[0];
    console.log(`${file}\t${fault.isMissing ? 'missing ' + fault.type : 'error'} at ${where} near: ${near}`);
  }
}
