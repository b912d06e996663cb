# jsoncpp from the pinned Debian source, linked in statically: the request token is built as a Json::Value.
pinned_debian_source(libjsoncpp jsoncpp_dir)
add_library(jsoncpp STATIC
  "${jsoncpp_dir}/src/lib_json/json_reader.cpp"
  "${jsoncpp_dir}/src/lib_json/json_value.cpp"
  "${jsoncpp_dir}/src/lib_json/json_writer.cpp")
target_include_directories(jsoncpp PUBLIC "${jsoncpp_dir}/include")
target_compile_options(jsoncpp PRIVATE -w)
