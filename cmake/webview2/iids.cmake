# Writes the interface ids that WebView2.h declares (IID_ICoreWebView2..., from its MIDL_INTERFACE
# lines) as definitions, in place of the SDK's MSVC-only WebView2Guid.lib. Selectany: a unit that
# includes initguid.h (shlobj.h does) defines the ones it sees as well.
# Included by webview2.cmake with HEADER and OUTPUT set, or run as
#   cmake -DHEADER=<WebView2.h> -DOUTPUT=<webview2_iids.cpp> -P iids.cmake
file(READ ${HEADER} text)
string(REGEX MATCHALL "MIDL_INTERFACE\\(\"[0-9a-fA-F-]+\"\\)[ \t\r\n]+[A-Za-z0-9_]+" found "${text}")
set(body "// Generated from ${HEADER}; do not edit.\n#include <objbase.h>\n\n")
foreach(entry IN LISTS found)
  string(REGEX MATCH "\"([0-9a-fA-F-]+)\"\\)[ \t\r\n]+([A-Za-z0-9_]+)" _ "${entry}")
  set(guid ${CMAKE_MATCH_1})
  set(name ${CMAKE_MATCH_2})
  string(SUBSTRING ${guid} 0 8 d1)
  string(SUBSTRING ${guid} 9 4 d2)
  string(SUBSTRING ${guid} 14 4 d3)
  set(bytes "")
  foreach(at 19 21 24 26 28 30 32 34)
    string(SUBSTRING ${guid} ${at} 2 byte)
    list(APPEND bytes "0x${byte}")
  endforeach()
  list(JOIN bytes ", " bytes)
  string(APPEND body "extern \"C\" __declspec(selectany) const IID IID_${name} = {0x${d1}, 0x${d2}, 0x${d3}, {${bytes}}};\n")
endforeach()
list(LENGTH found count)
if(count EQUAL 0)
  message(FATAL_ERROR "no interface ids in ${HEADER}")
endif()
file(WRITE ${OUTPUT}.new "${body}")
configure_file(${OUTPUT}.new ${OUTPUT} COPYONLY)
