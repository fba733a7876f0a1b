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

// The same few parts of speech and the same words come back line after line: each thread
// keeps one string of each, shared by every token that holds it, instead of making a new
// string for every field of every token.
class Strings {
public:
    const QString& of(std::string_view utf8)
    {
        if (const auto known = table.find(utf8); known != table.end())
            return known->second;
        if (table.size() > MaxStrings)
            table.clear();
        return table.emplace(std::string(utf8), QString::fromUtf8(utf8.data(), qsizetype(utf8.size())))
            .first->second;
    }

private:
    static constexpr size_t MaxStrings = 200000;
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    std::unordered_map<std::string, QString, Hash, std::equal_to<>> table;
};

thread_local Strings strings;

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
        MeCab::Lattice* lattice = latticeOfThisThread();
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
            Token token;
            token.start = unitAt[begin];
            token.end = unitAt[std::min<qsizetype>(begin + node->length, utf8.size())];
            token.surface = strings.of(std::string_view(node->surface, node->length));
            // IPADIC's features: part of speech, three subdivisions, conjugation type and
            // form, base form, reading, pronunciation; * where there is none.
            std::string_view fields[8];
            std::string_view rest(node->feature);
            for (std::string_view& field : fields) {
                const size_t comma = rest.find(',');
                field = rest.substr(0, comma);
                if (comma == std::string_view::npos) {
                    rest = {};
                    break;
                }
                rest.remove_prefix(comma + 1);
            }
            const auto field = [&](int i) -> QString {
                return fields[i].empty() || fields[i] == "*" ? QString() : strings.of(fields[i]);
            };
            token.partOfSpeech = field(0);
            token.subtype = field(1);
            token.detail = field(2);
            token.conjugation = field(4);
            token.conjugationForm = field(5);
            token.baseForm = field(6);
            token.reading = field(7);
            tokens.append(std::move(token));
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
    // The model and the tagger are shared; a lattice holds one parse, so each thread has its own.
    MeCab::Lattice* latticeOfThisThread() const
    {
        const std::lock_guard lock(latticeMutex);
        std::unique_ptr<MeCab::Lattice>& lattice = lattices[std::this_thread::get_id()];
        if (!lattice)
            lattice.reset(model->createLattice());
        return lattice.get();
    }

    MeCab::Model* model;
    MeCab::Tagger* tagger;
    mutable std::mutex latticeMutex;
    mutable std::map<std::thread::id, std::unique_ptr<MeCab::Lattice>> lattices;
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
