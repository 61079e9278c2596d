// The templates manager's country lists from a generated template file: time to read the
// file and time to build the lists, at growing sizes up to the size limit, so that the
// growth shows (twice the templates should take about twice the time).
//   build/bench-bin/template_countries_bench
#include <chrono>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "PlateTemplateStore.h"
#include "platform/Paths.h"

namespace {

// Every template of its own country: the worst case for finding repeats.
PlateTemplateFileData Generated(int count)
{
    PlateTemplateFileData data;
    for (int i = 0; i < count; ++i) {
        PlateTemplateRecord t;
        t.id = i + 1;
        t.numRow = 1;
        t.templ1 = "CCNNNCC";
        t.isoCountry = wxString::Format("C%05d", i);
        t.use = i % 2;
        data.templates.push_back(t);
    }
    return data;
}

double Seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

}  // namespace

int main()
{
    char folder[] = "/tmp/dorv-templbench-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    const std::string path = JoinPath(folder, "templates.xml");
    std::printf("%10s %10s %10s %12s %10s\n", "templates", "bytes", "read s", "countries s", "countries");
    // The last size is near the limit of a template file (3.8 of 4 MB).
    for (int count : {2500, 5000, 10000, 15000}) {
        const std::string bytes = FormatPlateTemplateFile(Generated(count));
        if (bytes.size() > kPlateTemplateFileMaxBytes) break;
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return 1;
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);

        PlateTemplateStore store;
        auto start = std::chrono::steady_clock::now();
        store.LoadTemplates(wxString::FromUTF8(path));
        const double read = Seconds(start);
        start = std::chrono::steady_clock::now();
        const TemplateCountries lists = CountriesOf(store.templates);
        const double countries = Seconds(start);
        std::printf("%10d %10zu %10.3f %12.4f %10zu\n", count, bytes.size(), read, countries, lists.available.size());
    }
    unlink(path.c_str());
    rmdir(folder);
    return 0;
}
