// Build profiles of the library.
//
// The library is compiled once per program family, each time with one named
// set of settings.  Every setting that differs between programs lives here and
// nowhere else; the sources read them as the constants of `kelo::config`
// (usually through `if constexpr`).  The build selects one profile by defining
// exactly one of the KELO_PROFILE_* macros below.
#pragma once

#include <cstdint>

namespace kelo::config {

// What the polynomial copy routine does with a copy that is too large.
enum class CopyLimit {
  count_exit,    // more than `copy_limit` monomials, tested at every copy: message, one character read, exit 10
  blocks_exit,   // more than 10000 blocks, tested when the array grows: message, one character read, exit 10
  blocks_throw,  // more than 10000 blocks, tested when the array grows: throws mem_limite(0)
};

// Which product of two polynomials the library uses.
enum class Product {
  sorted,    // all monomial products formed at once, then sorted and simplified
  pairwise,  // one row per monomial of the shorter operand, rows merged two by two
};

// Which star of a polynomial the library uses.
enum class StarPoly {
  product_of_stars,  // product of the stars of the single monomials, with a causality test
  earlier,           // one pattern and one period from the monomials of least slope, no test
};

// Which odot of two series the library uses.
enum class Odot {
  restricted,  // first operand meant to be one monomial
  general,     // any two series
};

// The sort behind poly::simpli.
enum class SimpliSort {
  std_sort,  // copied into a std::vector, std::sort with mycompgd, copied back
  qsort_gd,  // the library's own quicksort with compgd, in place
};

struct Profile {
  const char* name;
  unsigned poly_block;  // monomials per block of a polynomial array

  CopyLimit copy_limit_kind;
  unsigned copy_limit;          // count_exit: largest copy allowed while forcage is 0
  unsigned copy_limit_blocks;   // blocks_*: largest block count allowed while forcage is 0
  const char* copy_message_head;  // written before the number
  const char* copy_message_tail;  // written after the number

  SimpliSort simpli_sort;
  bool compgd_ties_first;  // compgd returns -1 for equal g when x.d >= y.d (not only x.d > y.d)

  Product product;
  bool product_simplifies_operands;  // sorted product: simpli() both operands first
  std::uint64_t product_limit;       // 0: no limit
  const char* product_message_head;
  const char* product_message_tail;
  bool product_stop_prompts;  // after the message: "Press Enter to continue", one character read

  StarPoly star_poly;
  bool star_idempotence_shortcut;  // star of a series returns s when s (x) s = s and e (+) s = s

  Odot odot;
  const char* init_diagnostic;  // written by poly::init for zero monomials (no line end)
};

// closure-demo, cascade-transfer-demo, circuit-transfer-demo
inline constexpr Profile reference{
    "reference", 1600,
    CopyLimit::count_exit, 128000, 0,
    "a polynomial is with more than ", " monomials in affecte method, this limit is defined in poly",
    SimpliSort::std_sort, false,
    Product::sorted, true, 128000,
    "Exception a polynom is with more than ", " monomials, in poly::otimes(const poly &,const poly &)", false,
    StarPoly::product_of_stars, false,
    Odot::restricted, " problem in poly.init"};

inline constexpr Profile idempotence{
    "idempotence", 2560,
    CopyLimit::count_exit, 32000000, 0,
    "a polynomial is with more than ", " monomials we stop",
    SimpliSort::std_sort, false,
    Product::sorted, false, 32000000,
    "Exception a polynom is with more than", " monomials, in poly::otimes(const poly &,const poly &) ", false,
    StarPoly::product_of_stars, true,
    Odot::restricted, " problem in poly.init"};

// star-product-check, first build: pairwise-merge product with its stop
inline constexpr Profile star_pairwise{
    "star_pairwise", 256,
    CopyLimit::blocks_exit, 0, 10000,
    "a polynomial is with ", " monomials we stop",
    SimpliSort::qsort_gd, true,
    Product::pairwise, true, 50000,
    "more than 50000 monomials in a polynomial (otimes of polynomials)\n program stopped", "", true,
    StarPoly::product_of_stars, false,
    Odot::restricted, " problem in poly.init"};

// star-product-check, second build: all products formed and sorted once
inline constexpr Profile star_sorted{
    "star_sorted", 256,
    CopyLimit::count_exit, 51200, 0,
    "a polynomial is with more than", " monomials we stop",
    SimpliSort::qsort_gd, true,
    Product::sorted, false, 51200,
    "Exception a polynom is with more than ", " monomials, in poly::otimes(const poly &,const poly &) - 2", false,
    StarPoly::product_of_stars, false,
    Odot::restricted, " problem in poly.init"};

inline constexpr Profile odot_fixed_point{
    "odot_fixed_point", 256,
    CopyLimit::blocks_throw, 0, 10000,
    "", "",
    SimpliSort::qsort_gd, true,
    Product::pairwise, true, 0,
    "", "", false,
    StarPoly::earlier, false,
    Odot::general, " problem in poly.init"};

inline constexpr Profile agreement{
    "agreement", 256,
    CopyLimit::blocks_throw, 0, 10000,
    "", "",
    SimpliSort::qsort_gd, true,
    Product::pairwise, true, 0,
    "", "", false,
    StarPoly::earlier, false,
    Odot::restricted, " probleme poly.init"};

// The one place where the build's choice of profile is read.
#if defined(KELO_PROFILE_REFERENCE)
inline constexpr const Profile& active = reference;
#elif defined(KELO_PROFILE_IDEMPOTENCE)
inline constexpr const Profile& active = idempotence;
#elif defined(KELO_PROFILE_STAR_PAIRWISE)
inline constexpr const Profile& active = star_pairwise;
#elif defined(KELO_PROFILE_STAR_SORTED)
inline constexpr const Profile& active = star_sorted;
#elif defined(KELO_PROFILE_ODOT_FIXED_POINT)
inline constexpr const Profile& active = odot_fixed_point;
#elif defined(KELO_PROFILE_AGREEMENT)
inline constexpr const Profile& active = agreement;
#else
#error "define one KELO_PROFILE_* macro to select the library's build profile"
#endif

inline constexpr unsigned poly_block = active.poly_block;
inline constexpr CopyLimit copy_limit_kind = active.copy_limit_kind;
inline constexpr unsigned copy_limit = active.copy_limit;
inline constexpr unsigned copy_limit_blocks = active.copy_limit_blocks;
inline constexpr SimpliSort simpli_sort = active.simpli_sort;
inline constexpr bool compgd_ties_first = active.compgd_ties_first;
inline constexpr Product product = active.product;
inline constexpr bool product_simplifies_operands = active.product_simplifies_operands;
inline constexpr std::uint64_t product_limit = active.product_limit;
inline constexpr bool product_stop_prompts = active.product_stop_prompts;
inline constexpr StarPoly star_poly = active.star_poly;
inline constexpr bool star_idempotence_shortcut = active.star_idempotence_shortcut;
inline constexpr Odot odot = active.odot;

}  // namespace kelo::config
