/*
 * Loads cairo and fontconfig at run time and offers their functions as typed pointers. cairo() and
 * fontconfig() build their table on the first call and return the same one afterwards; the owner
 * types at the end free the libraries' objects through those tables.
 */
#pragma once
// cairo and fontconfig as the PDF printer uses them, opened when a PDF printer is made: loaded at
// every start, they and what they pull in (FreeType, pixman, the PNG and compression libraries)
// would cost every run. Each object they make is held by its owner.

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <memory>

#include "platform/printing/shared_library.h"

namespace kovir {

struct Cairo {
  // Declared first because the pointers below are initialised through it, in the order of
  // declaration. Their types come from the cairo headers, so the compiler checks calls through
  // them as it would for a linked function.
  SharedLibrary library{"libcairo.so.2"};
  decltype(&::cairo_create) create = library.function<decltype(::cairo_create)>("cairo_create");
  decltype(&::cairo_destroy) destroy = library.function<decltype(::cairo_destroy)>("cairo_destroy");
  decltype(&::cairo_font_face_destroy) font_face_destroy =
      library.function<decltype(::cairo_font_face_destroy)>("cairo_font_face_destroy");
  decltype(&::cairo_ft_font_face_create_for_pattern) ft_font_face_create_for_pattern =
      library.function<decltype(::cairo_ft_font_face_create_for_pattern)>(
          "cairo_ft_font_face_create_for_pattern");
  decltype(&::cairo_move_to) move_to = library.function<decltype(::cairo_move_to)>("cairo_move_to");
  // This kind of PDF surface hands its bytes to a callback, whose data must stay alive until the
  // surface is finished.
  decltype(&::cairo_pdf_surface_create_for_stream) pdf_surface_create_for_stream =
      library.function<decltype(::cairo_pdf_surface_create_for_stream)>(
          "cairo_pdf_surface_create_for_stream");
  decltype(&::cairo_pdf_surface_set_metadata) pdf_surface_set_metadata =
      library.function<decltype(::cairo_pdf_surface_set_metadata)>(
          "cairo_pdf_surface_set_metadata");
  decltype(&::cairo_set_font_face) set_font_face =
      library.function<decltype(::cairo_set_font_face)>("cairo_set_font_face");
  decltype(&::cairo_set_font_size) set_font_size =
      library.function<decltype(::cairo_set_font_size)>("cairo_set_font_size");
  decltype(&::cairo_set_source_rgb) set_source_rgb =
      library.function<decltype(::cairo_set_source_rgb)>("cairo_set_source_rgb");
  decltype(&::cairo_show_page) show_page =
      library.function<decltype(::cairo_show_page)>("cairo_show_page");
  decltype(&::cairo_show_text) show_text =
      library.function<decltype(::cairo_show_text)>("cairo_show_text");
  // cairo keeps an error in the context and ignores later drawing on it, so one check after a run
  // of calls is enough to notice it.
  decltype(&::cairo_status) status = library.function<decltype(::cairo_status)>("cairo_status");
  decltype(&::cairo_surface_destroy) surface_destroy =
      library.function<decltype(::cairo_surface_destroy)>("cairo_surface_destroy");
  // The end of the PDF is written when the surface is finished, so surface_status speaks for the
  // whole document when it is read after this call.
  decltype(&::cairo_surface_finish) surface_finish =
      library.function<decltype(::cairo_surface_finish)>("cairo_surface_finish");
  decltype(&::cairo_surface_status) surface_status =
      library.function<decltype(::cairo_surface_status)>("cairo_surface_status");
  decltype(&::cairo_text_extents) text_extents =
      library.function<decltype(::cairo_text_extents)>("cairo_text_extents");
};
struct Fontconfig {
  SharedLibrary library{"libfontconfig.so.1"};
  decltype(&::FcCharSetHasChar) char_set_has_char =
      library.function<decltype(::FcCharSetHasChar)>("FcCharSetHasChar");
  // This and default_substitute complete a pattern and must both run on it before font_match, or
  // the match may be a poor one.
  decltype(&::FcConfigSubstitute) config_substitute =
      library.function<decltype(::FcConfigSubstitute)>("FcConfigSubstitute");
  decltype(&::FcDefaultSubstitute) default_substitute =
      library.function<decltype(::FcDefaultSubstitute)>("FcDefaultSubstitute");
  decltype(&::FcFontMatch) font_match = library.function<decltype(::FcFontMatch)>("FcFontMatch");
  decltype(&::FcNameParse) name_parse = library.function<decltype(::FcNameParse)>("FcNameParse");
  decltype(&::FcPatternAddString) pattern_add_string =
      library.function<decltype(::FcPatternAddString)>("FcPatternAddString");
  decltype(&::FcPatternCreate) pattern_create =
      library.function<decltype(::FcPatternCreate)>("FcPatternCreate");
  decltype(&::FcPatternDestroy) pattern_destroy =
      library.function<decltype(::FcPatternDestroy)>("FcPatternDestroy");
  // The character set still belongs to the pattern it was read from: the caller does not free it
  // and must not use it once the pattern is gone. The same holds for the string from
  // pattern_get_string.
  decltype(&::FcPatternGetCharSet) pattern_get_char_set =
      library.function<decltype(::FcPatternGetCharSet)>("FcPatternGetCharSet");
  decltype(&::FcPatternGetString) pattern_get_string =
      library.function<decltype(::FcPatternGetString)>("FcPatternGetString");
};

inline const Cairo& cairo() {
  // Made on the first call, with other threads waiting until it is ready. It is destroyed when the
  // program ends, so objects freed through it must be gone before then.
  static Cairo library;
  return library;
}
inline const Fontconfig& fontconfig() {
  static Fontconfig library;
  return library;
}

// Gives back one reference: a surface that a context still draws on lives until that context is
// freed too.
struct SurfaceFree {
  void operator()(cairo_surface_t* p) const { cairo().surface_destroy(p); }
};
struct ContextFree {
  void operator()(cairo_t* p) const { cairo().destroy(p); }
};
struct FontFaceFree {
  void operator()(cairo_font_face_t* p) const { cairo().font_face_destroy(p); }
};
struct PatternFree {
  void operator()(FcPattern* p) const { fontconfig().pattern_destroy(p); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceFree>;
using Context = std::unique_ptr<cairo_t, ContextFree>;
using FontFace = std::unique_ptr<cairo_font_face_t, FontFaceFree>;
using Pattern = std::unique_ptr<FcPattern, PatternFree>;

}  // namespace kovir
