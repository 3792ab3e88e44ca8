// Assignment and the data-moving statements sv, set, get and swp.
#pragma once
#include <string_view>

#include "script/vm/values.h"

namespace vk {

struct Session;
class Args;

// X = ..., X$ = ..., and the compound forms.
void assign(Session& s, Args& a);

// The comparison of the condition statements: 1 true, 0 false, -1 when op is no operator. Texts when
// either side is a text value, else numbers.
int compareArgs(const Args& a, int ia, Token::Word op, int ib);

// One operator of the operator table applied to a and b; false (after raising the error) on failure.
bool applyOperator(Session& s, char op, double a, double b, double& out);

}  // namespace vk
