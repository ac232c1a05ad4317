#include "platform/pdf/SystemFont.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <unordered_map>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace vx::pdf {

namespace {

// The standard PDF fonts and their common aliases, by the Liberation font
// that shares their metrics.
const std::unordered_map<std::string, std::string>& standardNames() {
    static const std::unordered_map<std::string, std::string> names = {
        {"Helvetica", "LiberationSans"},
        {"Helvetica-Bold", "LiberationSans-Bold"},
        {"Helvetica-Oblique", "LiberationSans-Italic"},
        {"Helvetica-BoldOblique", "LiberationSans-BoldItalic"},
        {"Arial", "LiberationSans"},
        {"ArialMT", "LiberationSans"},
        {"Arial-BoldMT", "LiberationSans-Bold"},
        {"Arial,Bold", "LiberationSans-Bold"},
        {"Arial-ItalicMT", "LiberationSans-Italic"},
        {"Arial-BoldItalicMT", "LiberationSans-BoldItalic"},
        {"Times-Roman", "LiberationSerif"},
        {"Times-Bold", "LiberationSerif-Bold"},
        {"Times-Italic", "LiberationSerif-Italic"},
        {"Times-BoldItalic", "LiberationSerif-BoldItalic"},
        {"TimesNewRomanPSMT", "LiberationSerif"},
        {"TimesNewRomanPS-BoldMT", "LiberationSerif-Bold"},
        {"Courier", "LiberationMono"},
        {"Courier-Bold", "LiberationMono-Bold"},
        {"Courier-Oblique", "LiberationMono-Italic"},
        {"Courier-BoldOblique", "LiberationMono-BoldItalic"},
        {"CourierNewPSMT", "LiberationMono"},
    };
    return names;
}

class FreeTypeFont : public SystemFont {
public:
    FreeTypeFont(FT_Library library, FT_Face face)
        : library_(library)
        , face_(face) {}
    ~FreeTypeFont() override {
        FT_Done_Face(face_);
        FT_Done_FreeType(library_);
    }
    FreeTypeFont(const FreeTypeFont&) = delete;
    FreeTypeFont& operator=(const FreeTypeFont&) = delete;

    std::optional<double> advance(char16_t character) const override {
        std::lock_guard lock(mutex_);
        // A page asks for the same few characters over and over: each is loaded once.
        const auto known = advances_.find(character);
        if (known != advances_.end())
            return known->second;
        return advances_.emplace(character, loadAdvance(character)).first->second;
    }

private:
    std::optional<double> loadAdvance(char16_t character) const {
        const FT_UInt glyph = FT_Get_Char_Index(face_, character);
        if (glyph == 0 || face_->units_per_EM == 0)
            return std::nullopt;
        if (FT_Load_Glyph(face_, glyph, FT_LOAD_NO_SCALE) != 0)
            return std::nullopt;
        return static_cast<double>(face_->glyph->advance.x) * 1000.0 / face_->units_per_EM;
    }

    FT_Library library_;
    FT_Face face_;
    mutable std::mutex mutex_;
    mutable std::unordered_map<char16_t, std::optional<double>> advances_;
};

// The process's font configuration, the one the drawing of pages looks fonts
// up in as well, so that its files and font caches load once. The document
// layer finishes fontconfig at exit. Set up once: readers of several pages
// asking at once would each load it.
FcConfig* configuration() {
    static FcConfig* const config = FcConfigGetCurrent();
    return config;
}

std::shared_ptr<const SystemFont> load(const std::string& postScriptName) {
    FcConfig* config = configuration();
    if (!config)
        return nullptr;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_POSTSCRIPT_NAME,
                       reinterpret_cast<const FcChar8*>(postScriptName.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_POSTSCRIPT_NAME, nullptr);
    FcFontSet* fonts = FcFontList(config, pattern, objects);
    std::shared_ptr<const SystemFont> result;
    if (fonts) {
        for (int i = 0; i < fonts->nfont && !result; ++i) {
            FcChar8* file = nullptr;
            FcChar8* name = nullptr;
            int index = 0;
            if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch ||
                FcPatternGetString(fonts->fonts[i], FC_POSTSCRIPT_NAME, 0, &name) != FcResultMatch)
                continue;
            if (postScriptName != reinterpret_cast<const char*>(name))
                continue;
            FcPatternGetInteger(fonts->fonts[i], FC_INDEX, 0, &index);
            FT_Library library = nullptr;
            if (FT_Init_FreeType(&library) != 0)
                continue;
            FT_Face face = nullptr;
            if (FT_New_Face(library, reinterpret_cast<const char*>(file), index, &face) != 0) {
                FT_Done_FreeType(library);
                continue;
            }
            result = std::make_shared<FreeTypeFont>(library, face);
        }
        FcFontSetDestroy(fonts);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return result;
}

} // namespace

std::shared_ptr<const SystemFont> SystemFont::find(std::string_view postScriptName) {
    constexpr std::size_t maxCachedNames = 512;
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const SystemFont>, std::less<>> cache;
    std::string name(postScriptName);
    if (auto it = standardNames().find(name); it != standardNames().end())
        name = it->second;
    {
        std::lock_guard lock(mutex);
        if (auto it = cache.find(name); it != cache.end())
            return it->second;
    }
    // Loading reads font files, so it happens outside the lock; two threads
    // that load the same name at once keep the first result.
    auto font = load(name);
    std::lock_guard lock(mutex);
    // Names come from the files read; a hostile file must not grow the cache
    // without end, so names beyond the cap are looked up each time.
    if (cache.size() >= maxCachedNames)
        return font;
    return cache.emplace(name, font).first->second;
}

} // namespace vx::pdf
