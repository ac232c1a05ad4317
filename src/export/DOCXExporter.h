#pragma once

#include <string>
#include <vector>

#include "core/Table.h"
#include "export/Bytes.h"
#include "platform/base/Error.h"

namespace vx {

// A format the writers do not produce.
class ExportError : public Error {
public:
    enum class Case { notImplemented };

    ExportError(Case errorCase, std::string format);
    Case errorCase() const { return case_; }
    const std::string& format() const { return format_; }

    friend bool operator==(const ExportError& a, const ExportError& b) {
        return a.case_ == b.case_ && a.format_ == b.format_;
    }

private:
    Case case_;
    std::string format_;
};

// Word documents are not written yet; the one operation always fails.
namespace DOCXExporter {
[[noreturn]] Bytes docxData(const std::vector<ExtractedTable>& tables);
} // namespace DOCXExporter

} // namespace vx
