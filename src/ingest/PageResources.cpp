#include "ingest/PageResources.h"

namespace vx::ingest {

pdf::PdfObject pageResources(const pdf::PdfPage& page) {
    if (!page.document)
        return {};
    pdf::PdfObject node = page.document->pageDictionary(page.index);
    // A page tree deeper than this is hostile; its resources are not looked for.
    for (int depth = 0; depth < 32 && node.isDictionary(); ++depth) {
        pdf::PdfObject resources = node.get("Resources");
        if (resources.isDictionary())
            return resources;
        node = node.get("Parent");
    }
    return {};
}

} // namespace vx::ingest
