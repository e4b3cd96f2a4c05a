// The foundation library: texts, containers, callable objects and small utilities.
//
//   string.h       the text type (its algorithms are defined in the files below)
//   bounded.h      copy_bounded, concat_bounded
//   format.h       format_decimal, _binary, _hex, _real and the matching ..._text
//   parse.h        parse_decimal, _hex, _binary, _real
//   case.h         to_lower, to_upper, compare_nocase
//   affix.h        begins_with, ends_with (also _nocase), the trims
//   translate.h    translate_chars
//   search.h       find, find_quoted, substring
//   replace.cpp    string::replace, string::replace_quoted
//   split.h        split, split_quoted into an lstring
//   match.h        matches, with its class tokens
//   file.h         load_file
//   array.h        array<T>: plain values, capacity ladder
//   vector.h       vector<T>: constructed objects, exact growth
//   lstring.h      lstring: a vector of strings
//   function.h     function<R(P...)>, bind_member
//   minmax.h       min, max
//   memory.h       allocate_zeroed
//   input_codes.h  key_code, key_name, key_name_copy, joypad_code
//   evaluator.h    evaluate, evaluate_integer, parse_expression, parse_literal
#pragma once

#include "foundation/affix.h"
#include "foundation/array.h"
#include "foundation/bounded.h"
#include "foundation/case.h"
#include "foundation/evaluator.h"
#include "foundation/file.h"
#include "foundation/format.h"
#include "foundation/function.h"
#include "foundation/input_codes.h"
#include "foundation/lstring.h"
#include "foundation/match.h"
#include "foundation/memory.h"
#include "foundation/minmax.h"
#include "foundation/parse.h"
#include "foundation/search.h"
#include "foundation/split.h"
#include "foundation/string.h"
#include "foundation/translate.h"
#include "foundation/vector.h"
