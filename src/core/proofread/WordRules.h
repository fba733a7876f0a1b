#pragma once

#include "core/proofread/Analyser.h"

#include <QList>
#include <QStringView>

// What the rules that read words share.
namespace Proofread {

// The index past the tokens from `first` whose surfaces, side by side, spell `phrase`; -1
// when they do not.
qsizetype tokensSpell(const QList<Token>& tokens, qsizetype first, QStringView phrase);

// A verb, an adjective or an auxiliary: a word that ends a clause when it is finished.
bool isPredicate(const Token& t);

bool isComma(const Token& t);

} // namespace Proofread
