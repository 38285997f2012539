// Fitting the button column's captions to their buttons.
#include "ui/CaptionFit.h"

#include <algorithm>

namespace captions {

namespace {

// Starts with one empty line, so the result is never empty: n line feeds give n + 1 lines, and
// "a\n" gives "a" and "".
std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\n')
            lines.emplace_back();
        else
            lines.back() += c;
    }
    return lines;
}

}  // namespace

std::string wrapToWidth(const std::string& text, int width, char breakAfter, double pointSize,
                        const TextMeasurer& measure)
{
    const bool atSpaces = breakAfter == ' ';
    std::string out;
    const std::vector<std::string> lines = splitLines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) out += '\n';
        std::vector<std::string> words;
        std::string word;
        for (char c : lines[i]) {
            // Two spaces in a row push an empty word, which the joiner turns back into the second
            // space.
            if (atSpaces && c == ' ') {
                words.push_back(word);
                word.clear();
                continue;
            }
            word += c;
            if (!atSpaces && c == breakAfter) {
                words.push_back(word);
                word.clear();
            }
        }
        // The last word has no break after it and is added here. A trailing space leaves nothing
        // to add and is lost.
        if (!word.empty() || words.empty()) words.push_back(word);
        const std::string joiner = atSpaces ? " " : "";
        std::string line;
        bool first = true;
        for (const std::string& piece : words) {
            const std::string candidate = first ? piece : line + joiner + piece;
            // The whole candidate is measured, joiner included. The first piece goes in
            // unmeasured, so a word wider than the room stands alone instead of leaving an empty
            // line before it. With width 10 and one unit per character, "New game now" becomes
            // "New game" and "now".
            if (!first && measure.width(candidate, pointSize) > width) {
                out += line + '\n';
                line = piece;
            } else {
                line = candidate;
            }
            first = false;
        }
        out += line;
    }
    return out;
}

std::string label(const Box& box, double pointSize, const TextMeasurer& measure)
{
    if (box.multiLine || box.caption.find('\n') != std::string::npos)
        return wrapToWidth(box.caption, box.room, ' ', pointSize, measure);
    if (measure.width(box.caption, pointSize) > box.room) return wrapToWidth(box.caption, box.room, '.', pointSize, measure);
    return box.caption;
}

bool fits(const Box& box, const std::string& text, double pointSize, const TextMeasurer& measure)
{
    const std::vector<std::string> lines = splitLines(text);
    int widest = 0;
    for (const std::string& line : lines) widest = std::max(widest, measure.width(line, pointSize));
    // Even an empty text counts as one line, so it still needs one line height.
    return widest <= box.room && int(lines.size()) * measure.lineHeight(pointSize) <= box.height;
}

Fitted fit(const std::vector<Box>& boxes, double startSize, const TextMeasurer& measure)
{
    Fitted result;
    result.labels.resize(boxes.size());
    for (double size = std::max(kSmallestSize, startSize);; size -= kSizeStep) {
        // Labels are rebuilt at each size because the breaks depend on the measured widths. The
        // loop goes on after a misfit so that every box has a label for the size returned.
        bool allFit = true;
        for (size_t i = 0; i < boxes.size(); ++i) {
            result.labels[i] = label(boxes[i], size, measure);
            if (!fits(boxes[i], result.labels[i], size, measure)) allFit = false;
        }
        result.pointSize = size;
        if (allFit || size <= kSmallestSize) return result;
    }
}

}  // namespace captions
