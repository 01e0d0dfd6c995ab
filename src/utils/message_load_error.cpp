// The only texts that are built in, since they say that no others could be loaded.
#include <algorithm>
#include <array>
#include <string>

#include "utils/etc/language.h"
#include "utils/etc/locale_detect.h"
#include "utils/language_message_source.h"
#include "utils/message_format.h"
#include "utils/os/code_page.h"
#include "utils/strings.h"

namespace qv {
namespace {

struct LoadErrorTexts {
    std::string_view language_code;
    int32_t code_page;
    std::u16string_view version_mismatch;
    std::u16string_view not_found;
};

constexpr auto load_error_texts = std::to_array<LoadErrorTexts>({
    {"en", 1252, u"Language resource file (%1) version mismatch.", u"Cannot find the language resource file (%1)."},
    {"de", 1252, u"Version der Sprachen-Ressourcedatei (%1) stimmt mit der Softwareversion nicht überein.",
     u"Die Sprachen-Ressourcedatei (%1) konnte nicht gefunden werden."},
    {"fr", 1252, u"Inadéquation des versions du fichier de ressources de langue (%1).",
     u"Impossible de trouver le fichier de ressources de langue (%1)."},
    {"ja", 932, u"言語用のリソース・ファイル (%1) のバージョンが一致しません。",
     u"言語用のリソース・ファイル (%1) が見つかりません。"},
    {"es", 1252, u"Discrepancia de versión en el archivo de recursos de idioma (%1).",
     u"No se puede encontrar el archivo de recursos de idioma (%1)."},
    {"it", 1252, u"Conflitto di versione per il file di risorsa relativo alla lingua (%1).",
     u"Impossibile trovare il file di risorsa relativo alla lingua (%1)."},
    {"ko", 949, u"언어 리소스 파일(%1) 버전이 일치하지 않습니다.", u"언어 리소스 파일(%1)을 찾을 수 없습니다."},
    {"lt", 1257, u"Kalbos išteklių failo (%1) versija neatitinka.", u"Nepavyko rasti kalbos išteklių failo (%1)."},
    {"pl", 1250, u"Plik zasobów języka (%1) posiada nieodpowiedni numer wersji.",
     u"Nie można znaleźć pliku zasobów języka (%1)."},
    {"pt", 1252, u"A versão do arquivo de recursos de idioma (%1) não coincide.",
     u"Não é possível encontrar arquivo de recursos de idioma (%1)."},
    {"ru", 1251, u"Несовпадение версий файла языковых ресурсов (%1).",
     u"Не удается найти файл языковых ресурсов (%1)."},
    {"tw", 950, u"語言資源檔 (%1) 版本不符。", u"找不到語言資源檔 (%1)。"},
    {"uk", 1251, u"Неправильна версія файла мовних ресурсів (%1).", u"Неможливо знайти файл мовних ресурсів (%1)."},
    {"zh", 936, u"语言资源文件 (%1) 版本不匹配。", u"无法找到语言资源文件 (%1)。"},
});
constexpr const LoadErrorTexts& english_texts = load_error_texts.front();

const LoadErrorTexts& texts_for(const LanguageInfo& language) {
    const auto* texts = std::ranges::find_if(load_error_texts, [&](const LoadErrorTexts& row) {
        return ascii_equal_ignoring_case(row.language_code, language.code);
    });
    return texts != load_error_texts.end() ? *texts : english_texts;
}

const LanguageInfo& language_for(const char* name) {
    if (name == nullptr) return language_detect(locale_source::environment);
    const LanguageInfo* named = language_by_name(name);
    return named != nullptr ? *named : english_language();
}

size_t format_error(std::span<char> out, const LoadErrorTexts& texts, msg_load_result result, std::string_view files) {
    const std::u16string_view text =
        result == msg_load_result::version_mismatch ? texts.version_mismatch : texts.not_found;
    std::array<uint8_t, message_size> encoded{};
    const size_t length = utf16_to_code_page(texts.code_page, encoded, text, '?');
    return msg_format_va(out, text_of(Bytes{encoded}.first(length)), files);
}

}  // namespace

size_t msg_resource_load_error_text(msg_load_result result, std::span<char> out, const char* language_name) {
    if (result == msg_load_result::loaded) return msg_format_va(out, "");

    const LanguageInfo& language = language_for(language_name);
    std::string files = msg_resource_dll_name(language.code);
    if (&language != &english_language()) files += ", " + msg_resource_dll_name(english_language().code);

    constexpr std::string_view line_break = "\r\n";
    const LoadErrorTexts& texts = texts_for(language);
    const size_t length = format_error(out, texts, result, files);
    if (&texts == &english_texts || out.size() <= length + line_break.size()) return length;

    format_error(str_append_bounded(out, line_break).rest, english_texts, result, files);
    return str_view(out).size();
}

}  // namespace qv
