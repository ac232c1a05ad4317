// Grid edges come back from stored review state: any bytes must give edges or
// a DecodingError, and the edges read must survive every edit and query
// without a crash, whatever their order or values.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "grid/GridEdges.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        vx::GridEdges edges = vx::json::decode<vx::GridEdges>(text);
        (void)edges.gridGeometry();
        for (int r = 0; r < edges.rowCount(); ++r) {
            for (int c = 0; c < edges.columnCount(); ++c)
                (void)edges.cellBox(r, c);
        }
        for (int i = 0; i < static_cast<int>(edges.xs.size()); ++i)
            (void)edges.columnLine(i);
        for (int i = 0; i < static_cast<int>(edges.ys.size()); ++i)
            (void)edges.rowLine(i);
        (void)edges.lineNear({0.5, 0.5}, 0.01);
        (void)edges.insertColumnEdge(0.5);
        (void)edges.insertRowEdge(0.5);
        edges.moveColumnEdge(1, 0.3);
        edges.moveRowEdge(0, 0.2);
        edges.removeColumnEdge(1);
        edges.removeRowEdge(1);
        (void)vx::json::encode(edges);
    } catch (const vx::Error&) {
    }
    return 0;
}
