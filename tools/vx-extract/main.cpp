// vx-extract: a command-line driver of the extraction pipeline for development,
// tests and benchmarks.

#include <cstdio>
#include <string_view>

namespace {

constexpr std::string_view usage =
    R"(usage: vx-extract [--result | --transactions | --format F] [--out DIR] FILE...
  --result (default)   write DIR/<file name>.result.json: document, page reports, pending questions
  --transactions       the statement's transactions as CSV ("date,description,amount,balance,page,flags");
                       on standard output for one FILE without --out, else DIR/<stem>.transactions.csv
  --transactions --format F   F = csv | xlsx | json: DIR/<stem>.transactions.<ext>
  --format F           F = csv | xlsx | json | md | txt: the document's export, DIR/<stem>.<ext>
  DIR defaults to the current folder. The verdict goes to standard error as "verdict: <case>",
  then its reasons. A file that fails prints its error on standard error and the run goes on;
  the exit status is 1 when any file failed.
)";

} // namespace

int main(int argc, char**) {
    std::fwrite(usage.data(), 1, usage.size(), stdout);
    if (argc > 1) {
        std::fputs("vx-extract: the extraction pipeline is not built yet\n", stderr);
        return 1;
    }
    return 0;
}
