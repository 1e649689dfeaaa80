# cmake -DSITE=<staged Web folder> -P StampServiceWorker.cmake
# Writes a digest of the phone client's files (m/) into the VERSION of its service worker, so that a
# phone fetches the client again exactly when one of its files has changed.
file(GLOB files LIST_DIRECTORIES false "${SITE}/m/*")
list(SORT files)
set(digests "")
foreach(file IN LISTS files)
    get_filename_component(name "${file}" NAME)
    if(NOT name STREQUAL "sw.js")
        file(SHA256 "${file}" digest)
        string(APPEND digests "${name}:${digest}\n")
    endif()
endforeach()
file(SHA256 "${SITE}/m/sw.js" worker)
string(SHA256 version "${digests}${worker}")
string(SUBSTRING "${version}" 0 16 version)
file(READ "${SITE}/m/sw.js" text)
string(REPLACE "__SHELL_VERSION__" "${version}" text "${text}")
file(WRITE "${SITE}/m/sw.js" "${text}")
