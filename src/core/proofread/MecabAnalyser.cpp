#include "core/proofread/AnalyserModule.h"

#include <QByteArray>
#include <QFileInfo>
#include <QVarLengthArray>
#include <map>
#include <mecab.h>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>

namespace Proofread {
namespace {

// The dictionary the rules read: IPADIC in UTF-8, whose features are part of speech,
// three subdivisions, conjugation type and form, base form, reading and pronunciation.
constexpr const char* IpadicUtf8 = "/var/lib/mecab/dic/ipadic-utf8";

// The same words and the same features come back line after line: each thread keeps one
// string of each, shared by every token that holds it, instead of making new strings for
// every token.
template <typename Value> class Interned {
public:
    template <typename Make> const Value& of(std::string_view key, Make make)
    {
        if (const auto known = table.find(key); known != table.end())
            return known->second;
        if (table.size() > MaxEntries)
            table.clear();
        return table.emplace(std::string(key), make(key)).first->second;
    }

private:
    static constexpr size_t MaxEntries = 200000;
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    std::unordered_map<std::string, Value, Hash, std::equal_to<>> table;
};

QString fromUtf8(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// IPADIC's features: part of speech, three subdivisions, conjugation type and form, base
// form, reading, pronunciation; * where there is none. The fields repeat from word to word
// (名詞, 一般, 基本形): `fields` keeps one string of each.
struct Features {
    QString partOfSpeech, subtype, detail, conjugation, conjugationForm, baseForm, reading;
    Pos pos = Pos::Other;

    Features(std::string_view feature, Interned<QString>& strings)
    {
        std::string_view fields[8];
        for (std::string_view& field : fields) {
            const size_t comma = feature.find(',');
            field = feature.substr(0, comma);
            if (comma == std::string_view::npos)
                break;
            feature.remove_prefix(comma + 1);
        }
        const auto text = [&](int i) {
            return fields[i].empty() || fields[i] == "*" ? QString() : strings.of(fields[i], fromUtf8);
        };
        partOfSpeech = text(0);
        subtype = text(1);
        detail = text(2);
        conjugation = text(4);
        conjugationForm = text(5);
        baseForm = text(6);
        reading = text(7);
        pos = posOf(partOfSpeech);
    }
};

class MecabAnalyser final : public Analyser {
public:
    explicit MecabAnalyser(MeCab::Model* model) : model(model), tagger(model->createTagger()) {}
    ~MecabAnalyser() override
    {
        lattices.clear();
        delete tagger;
        delete model;
    }

    QList<Token> analyse(QStringView text) const override
    {
        QList<Token> tokens;
        if (text.isEmpty())
            return tokens;
        PerThread& mine = ofThisThread();
        MeCab::Lattice* lattice = mine.lattice.get();
        const QByteArray utf8 = text.toUtf8();
        lattice->set_sentence(utf8.constData(), utf8.size());
        if (!tagger->parse(lattice))
            return tokens;
        tokens.reserve(utf8.size() / 4 + 1);
        // Node offsets are UTF-8 bytes: the UTF-16 position of each byte, made in one pass.
        QVarLengthArray<qsizetype, 512> unitAt(utf8.size() + 1);
        qsizetype byte = 0;
        for (qsizetype unit = 0; unit < text.size(); ++unit) {
            const char16_t c = text[unit].unicode();
            // A pair of surrogates is four bytes, two for each half; a lone one becomes U+FFFD.
            const bool paired =
                (QChar::isHighSurrogate(c) && unit + 1 < text.size() && text[unit + 1].isLowSurrogate()) ||
                (QChar::isLowSurrogate(c) && unit > 0 && text[unit - 1].isHighSurrogate());
            const int width = c < 0x80 ? 1 : c < 0x800 ? 2 : paired ? 2 : 3;
            for (int k = 0; k < width && byte < utf8.size(); ++k)
                unitAt[byte++] = unit;
        }
        unitAt[utf8.size()] = text.size();
        for (const MeCab::Node* node = lattice->bos_node(); node; node = node->next) {
            if (node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE)
                continue;
            const qsizetype begin = node->surface - utf8.constData();
            // A node's features stand in the dictionary the model keeps mapped: the same word
            // brings the same pointer, which is cheaper to look up than the text.
            auto known = mine.features.find(node->feature);
            if (known == mine.features.end() && mine.features.size() > 200000)
                mine.features.clear();
            if (known == mine.features.end())
                known = mine.features.emplace(node->feature, Features(node->feature, mine.strings)).first;
            const Features& f = known->second;
            // Each string is shared with the tables, not copied.
            tokens.emplaceBack(Token{
                unitAt[begin], unitAt[std::min<qsizetype>(begin + node->length, utf8.size())],
                mine.strings.of(std::string_view(node->surface, node->length), fromUtf8), f.partOfSpeech,
                f.subtype, f.detail, f.conjugation, f.conjugationForm, f.baseForm, f.reading, f.pos});
        }
        return tokens;
    }

    // IPADIC in UTF-8: the charset says so, and a known verb comes with nine fields in
    // IPADIC's order.
    bool readsIpadic() const
    {
        const MeCab::DictionaryInfo* info = model->dictionary_info();
        if (!info || QByteArray(info->charset).toLower().replace('-', "") != "utf8")
            return false;
        const QList<Token> tokens = analyse(u"食べる");
        return tokens.size() == 1 && tokens[0].partOfSpeech == u"動詞" && tokens[0].conjugation == u"一段" &&
               tokens[0].conjugationForm == u"基本形" && tokens[0].baseForm == u"食べる";
    }

private:
    // The model and the tagger are shared; each thread keeps its lattice, which holds one
    // parse, and the strings of the words and features it has met.
    struct PerThread {
        std::unique_ptr<MeCab::Lattice> lattice;
        std::unordered_map<const char*, Features> features;
        Interned<QString> strings;
    };

    PerThread& ofThisThread() const
    {
        const std::lock_guard lock(latticeMutex);
        std::unique_ptr<PerThread>& mine = lattices[std::this_thread::get_id()];
        if (!mine) {
            mine = std::make_unique<PerThread>();
            mine->lattice.reset(model->createLattice());
        }
        return *mine;
    }

    MeCab::Model* model;
    MeCab::Tagger* tagger;
    mutable std::mutex latticeMutex;
    mutable std::map<std::thread::id, std::unique_ptr<PerThread>> lattices;
};

std::unique_ptr<MecabAnalyser> open(const char* arguments)
{
    MeCab::Model* model = MeCab::createModel(arguments);
    if (!model)
        return nullptr;
    auto analyser = std::make_unique<MecabAnalyser>(model);
    return analyser->readsIpadic() ? std::move(analyser) : nullptr;
}

} // namespace

} // namespace Proofread

extern "C" Proofread::Analyser* kumorial_open_analyser(QString* problem)
{
    using namespace Proofread;
    // The system's choice first (/etc/mecabrc), then IPADIC in UTF-8 where it stands.
    if (auto analyser = open(""))
        return analyser.release();
    if (QFileInfo::exists(QString::fromUtf8(IpadicUtf8)))
        if (auto analyser = open((QByteArray("-d ") + IpadicUtf8).constData()))
            return analyser.release();
    if (problem)
        *problem = QStringLiteral("mecab-ipadic-utf8");
    return nullptr;
}
