#include "chart/HtmlDataBlocks.h"

#include <concurrency/ForEachIndex.h>

#include <array>
#include <string_view>

namespace chart {

namespace {

constexpr std::string_view BlockEnd = "</script>\n";
std::string BlockStart(const Block& block) {
    return "<script type=\"application/octet-stream\" id=\"" + block.Id + "\">";
}

// Values [first, end) of a block in base64 from out on; first is a multiple of 3, so that the text
// of every piece starts at a whole group and the pieces can be written apart.
void EncodePiece(const Block& block, std::size_t first, std::size_t end, char* out) {
    constexpr std::size_t Values = 3 * 1024;
    std::array<unsigned char, Values * 8> bytes;
    Base64Writer base64(out);
    for (std::size_t at = first; at < end; at += Values) {
        const std::size_t count = std::min(Values, end - at);
        block.Get(at, count, bytes.data());
        base64.Add(bytes.data(), count * block.Size);
    }
    base64.Finish();
}

}  // namespace

void AppendBlocks(std::string& out, const std::vector<Block>& blocks, unsigned threads) {
    struct Piece {
        const Block* Of;
        std::size_t First, End;
        char* Out;
    };
    std::vector<std::size_t> starts;  // where the text of each block's data goes
    const std::size_t begin = out.size();
    std::size_t size = begin;
    for (const Block& block : blocks) {
        size += BlockStart(block).size();
        starts.push_back(size);
        size += block.TextSize() + BlockEnd.size();
    }
    out.resize(size);
    std::vector<Piece> pieces;
    constexpr std::size_t PieceValues = 3 * 65536;
    char* text = out.data();
    std::size_t tagAt = begin;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        const Block& block = blocks[b];
        const std::string start = BlockStart(block);
        std::memcpy(text + tagAt, start.data(), start.size());
        for (std::size_t first = 0; first < block.Count; first += PieceValues) {
            pieces.push_back({&block, first, std::min(block.Count, first + PieceValues),
                              text + starts[b] + first * block.Size / 3 * 4});
        }
        std::memcpy(text + starts[b] + block.TextSize(), BlockEnd.data(), BlockEnd.size());
        tagAt = starts[b] + block.TextSize() + BlockEnd.size();
    }
    ForEachIndex(pieces.size(), threads, [&](std::size_t i, unsigned) {
        EncodePiece(*pieces[i].Of, pieces[i].First, pieces[i].End, pieces[i].Out);
    });
}

}  // namespace chart
