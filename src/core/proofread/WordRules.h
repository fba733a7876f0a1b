#pragma once

#include "core/proofread/Analyser.h"

#include <QList>
#include <QStringView>
#include <optional>

// What the rules that read words share.
namespace Proofread {

// The index past the tokens from `first` whose surfaces, side by side, spell `phrase`; -1
// when they do not.
qsizetype tokensSpell(const QList<Token>& tokens, qsizetype first, QStringView phrase);

// A verb, an adjective or an auxiliary: a word that ends a clause when it is finished.
bool isPredicate(const Token& t);

bool isComma(const Token& t);

// `word` in the form that `surface` gives `base`: with 行ない as a form of 行なう, 行う becomes
// 行い; 出来 of 出来る makes できる でき. Nothing when the endings do not fit.
std::optional<QString> reshaped(QStringView surface, QStringView base, QStringView word);

} // namespace Proofread
