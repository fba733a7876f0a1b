#include "shell/framework/Fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

#include <fontconfig/fontconfig.h>

namespace {
struct Substitutes {
    QStringList faces;
    QStringList families;
};

const Substitutes& substituteTable(int which)
{
    static const Substitutes table[] = {
        {{QStringLiteral("ＭＳ ゴシック"), QStringLiteral("MS Gothic")},
         {QStringLiteral("IPAGothic"), QStringLiteral("IPAexGothic"), QStringLiteral("Noto Sans Mono CJK JP"),
          QStringLiteral("VL Gothic"), QStringLiteral("TakaoGothic")}},
        {{QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic")},
         {QStringLiteral("IPAPGothic"), QStringLiteral("IPAexGothic"), QStringLiteral("Noto Sans CJK JP"),
          QStringLiteral("VL PGothic"), QStringLiteral("TakaoPGothic")}},
    };
    return table[which];
}
constexpr int SubstituteTables = 2;
} // namespace

void registerFontSubstitutes()
{
    for (int n = 0; n < SubstituteTables; ++n)
        for (const QString& face : substituteTable(n).faces)
            QFont::insertSubstitutions(face, substituteTable(n).families);
}

// Qt lists a family by one name, chosen by the language of the desktop, and finds it by
// another only after the costly search; fontconfig knows every name.
bool fontInstalled(const QString& face)
{
    const QByteArray name = face.toUtf8();
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    bool known = false;
    if (pattern && objects &&
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()))) {
        if (FcFontSet* fonts = FcFontList(nullptr, pattern, objects)) {
            known = fonts->nfont > 0;
            FcFontSetDestroy(fonts);
        }
    }
    if (objects)
        FcObjectSetDestroy(objects);
    if (pattern)
        FcPatternDestroy(pattern);
    return known;
}

// Qt looks for a family it lacks among the fallback fonts of each script before it tries the
// substitutes, which costs more than laying out the whole window; naming the installed
// family at once draws the same glyphs without that search. A face installed under another
// name stays, so that the font itself draws it as before.
QString installedFamily(const QString& face)
{
    for (int n = 0; n < SubstituteTables; ++n) {
        const Substitutes& s = substituteTable(n);
        if (!s.faces.contains(face, Qt::CaseInsensitive))
            continue;
        const QStringList families = QFontDatabase::families();
        if (families.contains(face, Qt::CaseInsensitive) || fontInstalled(face))
            return face;
        for (const QString& family : s.families)
            if (families.contains(family, Qt::CaseInsensitive))
                return family;
    }
    return face;
}
