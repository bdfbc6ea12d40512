// XmlDocument: a small read-only XML reader. It loads a whole file as UTF-16
// text, indexes its elements and walks them with a current position.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qm27::xml {

class XmlDocument {
 public:
  // Reads, decodes and parses the file, then resets the position. True only
  // when the file could be read and the document is well-formed.
  bool Load(const std::filesystem::path& path);
  // The same for a file's bytes already in memory.
  bool LoadBytes(std::string_view bytes);

  // The position goes back to the top of the document.
  void ResetPosition();
  // The next sibling after the current element (or the first child of the
  // parent when there is no current element) named name, any element when
  // name is empty. On success it becomes the current element and the child
  // position is cleared; on failure nothing changes.
  bool FindNextElement(std::u16string_view name = {});
  // The next child of the current element after the child position named
  // name (any when empty). Without a current element the first top-level
  // element (the root) becomes current first.
  bool FindNextChild(std::u16string_view name = {});
  // Steps into the current element: it becomes the parent and its current
  // child the current element. False when there is no current element.
  bool EnterChild();
  // The text of the current child: empty when it has child elements,
  // otherwise its content with references decoded, CDATA taken literally and
  // comments and processing instructions left out.
  std::u16string ChildText() const;

  // The decoded document.
  const std::u16string& Text() const { return text_; }
  // The encoding Load settled on ("UTF-8", "UTF-16LE", "gb2312", ...).
  const std::string& Encoding() const { return encoding_; }
  // What Load found: a first line describing the decoding, then one line per
  // problem in the document. For translators' tools, never shown by the
  // program itself.
  const std::string& LoadDiagnostics() const { return diagnostics_; }

  struct Element {
    uint32_t start = 0;         // offset of '<' of the start tag
    uint32_t contentStart = 0;  // just after the start tag
    uint32_t contentEnd = 0;    // '<' of the end tag (contentStart when empty)
    uint32_t end = 0;           // just after the end tag
    std::u16string name;
    uint32_t parent = 0;
    uint32_t firstChild = 0;
    uint32_t nextSibling = 0;
    bool illFormed = false;
  };
  // Entry 0 stands for the document itself, the parent of the root element.
  const std::vector<Element>& Elements() const { return elements_; }

 private:
  void Clear();
  void Decode(std::string_view bytes);
  bool Parse();
  uint32_t NextMatching(uint32_t from, std::u16string_view name) const;

  std::u16string text_;
  std::string encoding_;
  std::string diagnostics_;
  std::vector<Element> elements_ = std::vector<Element>(1);
  uint32_t parentElement_ = 0;
  uint32_t currentElement_ = 0;
  uint32_t childElement_ = 0;
};

}  // namespace qm27::xml
