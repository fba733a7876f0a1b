#include "shell/framework/Fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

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

// Qt looks for a family it lacks among the fallback fonts of each script before it tries the
// substitutes, which costs more than laying out the whole window; naming the installed
// family at once draws the same glyphs without that search. Only the faces of the table are
// replaced, and the list of families is read once (asking for each name would run the
// desktop's font configuration on it).
QString installedFamily(const QString& face)
{
    for (int n = 0; n < SubstituteTables; ++n) {
        const Substitutes& s = substituteTable(n);
        if (!s.faces.contains(face, Qt::CaseInsensitive))
            continue;
        const QStringList families = QFontDatabase::families();
        if (families.contains(face, Qt::CaseInsensitive))
            return face;
        for (const QString& family : s.families)
            if (families.contains(family, Qt::CaseInsensitive))
                return family;
    }
    return face;
}
