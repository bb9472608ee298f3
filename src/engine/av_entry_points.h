/*
 * Declares, in namespace lav, one function pointer for each listed entry point of the codec,
 * filter, format, utility, scaling and resampling libraries, the C runtime and SDL. Each list is a
 * macro that takes another macro X and applies it to every name, so the same list can be expanded
 * again for any job that needs every name. Every pointer starts null and is usable only after it
 * has been set to the library's function. avdevice keeps a list, but its pointer is typed by hand.
 */
#pragma once
// Entry points bound by name from each library in LibAV/. Every pointer's type comes
// from the library's own header, so a call through lav:: is checked like a direct call.
// Add a name to its library's list to use it; binding fails if the library lacks it.
#include "engine/av_headers.h"

// clang-format off
#define VM_AVCODEC_ENTRIES(X) \
  X(avcodec_version) X(avcodec_configuration) \
  X(avcodec_find_decoder) X(avcodec_find_decoder_by_name) X(avcodec_find_encoder) \
  X(avcodec_find_encoder_by_name) X(av_codec_iterate) X(av_codec_is_encoder) X(av_codec_is_decoder) \
  X(avcodec_alloc_context3) X(avcodec_free_context) X(avcodec_open2) X(avcodec_close) \
  X(avcodec_parameters_alloc) X(avcodec_parameters_free) X(avcodec_parameters_copy) \
  X(avcodec_parameters_to_context) X(avcodec_parameters_from_context) \
  X(avcodec_send_packet) X(avcodec_receive_frame) X(avcodec_send_frame) X(avcodec_receive_packet) \
  X(avcodec_flush_buffers) X(avcodec_decode_subtitle2) X(avcodec_encode_subtitle) X(avsubtitle_free) \
  X(avcodec_string) X(avcodec_get_name) X(avcodec_descriptor_get) X(avcodec_descriptor_get_by_name) \
  X(avcodec_get_class) X(avcodec_get_type) X(av_get_profile_name) X(avcodec_profile_name) \
  X(av_get_bits_per_sample) X(av_get_exact_bits_per_sample) X(av_get_audio_frame_duration2) \
  X(av_packet_alloc) X(av_packet_free) X(av_packet_ref) X(av_packet_unref) X(av_packet_clone) \
  X(av_packet_move_ref) X(av_packet_rescale_ts) X(av_new_packet) X(av_grow_packet) X(av_shrink_packet) \
  X(av_packet_make_writable) X(av_packet_new_side_data) X(av_packet_get_side_data) \
  X(av_bsf_get_by_name) X(av_bsf_alloc) X(av_bsf_init) X(av_bsf_send_packet) X(av_bsf_receive_packet) \
  X(av_bsf_free) X(av_bsf_flush) X(av_bsf_list_parse_str) \
  X(av_parser_init) X(av_parser_parse2) X(av_parser_close)

// The filter graph functions, together with the buffer source and buffer sink calls that feed
// frames in and take them out. Each name must be declared in the global namespace by the included
// headers, or the declaration below does not compile.
#define VM_AVFILTER_ENTRIES(X) \
  X(avfilter_version) X(avfilter_get_by_name) X(avfilter_graph_alloc) X(avfilter_graph_free) \
  X(avfilter_graph_create_filter) X(avfilter_graph_parse_ptr) X(avfilter_graph_config) \
  X(avfilter_inout_alloc) X(avfilter_inout_free) X(avfilter_link) \
  X(av_buffersrc_add_frame_flags) X(av_buffersrc_parameters_alloc) X(av_buffersrc_parameters_set) \
  X(av_buffersink_get_frame) X(av_buffersink_get_frame_flags) X(av_buffersink_get_time_base) \
  X(av_buffersink_get_w) X(av_buffersink_get_h) X(av_buffersink_get_format) \
  X(av_buffersink_get_sample_aspect_ratio) X(av_buffersink_get_frame_rate)

// Demuxing, muxing, seeking, stream and program queries, and the I/O context calls. A name listed
// twice, here or in another list, would declare the same lav variable twice and fail to compile.
#define VM_AVFORMAT_ENTRIES(X) \
  X(avformat_version) X(avformat_alloc_context) X(avformat_free_context) X(avformat_open_input) \
  X(avformat_close_input) X(avformat_find_stream_info) X(av_find_input_format) X(av_guess_format) \
  X(avformat_alloc_output_context2) X(avformat_new_stream) X(avformat_write_header) \
  X(avformat_init_output) X(av_write_trailer) X(av_interleaved_write_frame) X(av_write_frame) \
  X(av_read_frame) X(av_read_pause) X(av_read_play) X(av_seek_frame) X(avformat_seek_file) \
  X(avformat_flush) X(av_find_best_stream) X(av_guess_frame_rate) X(av_guess_sample_aspect_ratio) \
  X(av_dump_format) X(av_muxer_iterate) X(av_demuxer_iterate) X(avformat_query_codec) \
  X(av_codec_get_id) X(av_codec_get_tag) X(av_guess_codec) X(av_filename_number_test) \
  X(av_get_frame_filename) X(av_new_program) X(av_find_program_from_stream) X(avformat_match_stream_specifier) \
  X(avformat_get_class) X(avio_open) X(avio_open2) X(avio_closep) X(avio_close) \
  X(avio_size) X(avio_seek) X(avio_feof) X(avio_alloc_context) X(avio_context_free) \
  X(avio_find_protocol_name) X(avio_enum_protocols) X(av_pkt_dump_log2) \
  X(av_stream_get_side_data) X(av_stream_new_side_data)

// The utility library: logging, memory, frames, dictionaries, options, rational and time maths,
// pixel and sample formats, image and sample buffers, the audio FIFO, channel layouts and colour
// names.
#define VM_AVUTIL_ENTRIES(X) \
  X(avutil_version) X(av_log) X(av_vlog) X(av_log_set_callback) X(av_log_set_level) X(av_log_get_level) \
  X(av_log_default_callback) X(av_log_set_flags) X(av_default_item_name) \
  X(av_malloc) X(av_mallocz) X(av_realloc) X(av_free) X(av_freep) X(av_strdup) X(av_strerror) \
  X(av_frame_alloc) X(av_frame_free) X(av_frame_ref) X(av_frame_unref) X(av_frame_clone) \
  X(av_frame_move_ref) X(av_frame_get_buffer) X(av_frame_make_writable) X(av_frame_copy) \
  X(av_frame_copy_props) \
  X(av_dict_set) X(av_dict_set_int) X(av_dict_get) X(av_dict_copy) X(av_dict_free) X(av_dict_count) \
  X(av_opt_set) X(av_opt_set_int) X(av_opt_set_double) X(av_opt_set_q) X(av_opt_set_bin) \
  X(av_opt_set_dict) X(av_opt_set_dict2) X(av_opt_get) X(av_opt_get_int) X(av_opt_find) X(av_opt_find2) \
  X(av_opt_next) X(av_opt_set_defaults) X(av_opt_free) X(av_opt_child_class_iterate) \
  X(av_rescale) X(av_rescale_rnd) X(av_rescale_q) X(av_rescale_q_rnd) X(av_compare_ts) X(av_gcd) \
  X(av_reduce) X(av_d2q) X(av_find_nearest_q_idx) X(av_mul_q) X(av_div_q) X(av_add_q) \
  X(av_gettime) X(av_gettime_relative) X(av_usleep) \
  X(av_parse_time) X(av_parse_video_size) X(av_parse_video_rate) X(av_parse_color) \
  X(av_get_pix_fmt) X(av_get_pix_fmt_name) X(av_pix_fmt_desc_get) X(av_get_pix_fmt_string) \
  X(av_get_sample_fmt) X(av_get_sample_fmt_name) X(av_get_sample_fmt_string) X(av_get_bytes_per_sample) \
  X(av_sample_fmt_is_planar) \
  X(av_get_packed_sample_fmt) X(av_samples_alloc) X(av_samples_get_buffer_size) X(av_samples_set_silence) \
  X(av_samples_copy) \
  X(av_image_alloc) X(av_image_copy) X(av_image_fill_arrays) X(av_image_get_buffer_size) \
  X(av_image_fill_linesizes) X(av_image_check_size) \
  X(av_audio_fifo_alloc) X(av_audio_fifo_free) X(av_audio_fifo_write) X(av_audio_fifo_read) \
  X(av_audio_fifo_size) X(av_audio_fifo_drain) X(av_audio_fifo_reset) \
  X(av_channel_layout_default) X(av_channel_layout_uninit) X(av_channel_layout_copy) \
  X(av_channel_layout_describe) X(av_channel_layout_from_mask) X(av_channel_layout_compare) \
  X(av_channel_layout_check) X(av_get_media_type_string) X(av_get_picture_type_char) \
  X(av_display_rotation_get) X(av_color_primaries_name) X(av_color_transfer_name) X(av_color_space_name) \
  X(av_color_range_name)

// Picture scaling and pixel format conversion.
#define VM_SWSCALE_ENTRIES(X) \
  X(swscale_version) X(sws_getContext) X(sws_getCachedContext) X(sws_scale) X(sws_freeContext) \
  X(sws_get_class)

// Audio resampling and sample format conversion.
#define VM_SWRESAMPLE_ENTRIES(X) \
  X(swresample_version) X(swr_alloc) X(swr_alloc_set_opts2) X(swr_init) X(swr_free) X(swr_convert) \
  X(swr_convert_frame) X(swr_get_delay) X(swr_set_compensation) X(swr_is_initialized) X(swr_get_out_samples) \
  X(swr_set_matrix)

// The C runtime's file and formatting functions, bound like the codec libraries.
#define VM_CRT_ENTRIES(X) \
  X(fclose) X(fopen) X(fprintf) X(fread) X(fseek) X(ftell) X(fwrite) X(snprintf) X(strtod) \
  X(strtok) X(strtol) X(vsprintf)

// SDL's start-up and shut-down, timers, audio device and queue, events, threads and their locks,
// and the window, renderer and texture calls.
#define VM_SDL_ENTRIES(X) \
  X(SDL_Init) X(SDL_InitSubSystem) X(SDL_QuitSubSystem) X(SDL_Quit) X(SDL_GetError) X(SDL_setenv) \
  X(SDL_AddTimer) X(SDL_RemoveTimer) X(SDL_Delay) X(SDL_GetTicks) \
  X(SDL_OpenAudioDevice) X(SDL_PauseAudioDevice) X(SDL_CloseAudioDevice) X(SDL_MixAudioFormat) \
  X(SDL_LockAudioDevice) X(SDL_UnlockAudioDevice) X(SDL_QueueAudio) X(SDL_GetQueuedAudioSize) \
  X(SDL_ClearQueuedAudio) X(SDL_LoadWAV_RW) X(SDL_RWFromFile) X(SDL_FreeWAV) X(SDL_GetCurrentAudioDriver) \
  X(SDL_WaitEvent) X(SDL_WaitEventTimeout) X(SDL_PushEvent) X(SDL_PollEvent) X(SDL_EventState) \
  X(SDL_CreateMutex) X(SDL_LockMutex) X(SDL_UnlockMutex) X(SDL_DestroyMutex) \
  X(SDL_CreateCond) X(SDL_DestroyCond) X(SDL_CondSignal) X(SDL_CondWait) X(SDL_CondWaitTimeout) \
  X(SDL_CreateThread) X(SDL_WaitThread) X(SDL_GetCurrentVideoDriver) \
  X(SDL_CreateWindowFrom) X(SDL_CreateWindow) X(SDL_DestroyWindow) X(SDL_SetWindowTitle) \
  X(SDL_GetWindowSize) X(SDL_SetWindowSize) X(SDL_CreateRenderer) X(SDL_DestroyRenderer) \
  X(SDL_CreateTexture) X(SDL_DestroyTexture) X(SDL_UpdateYUVTexture) X(SDL_RenderClear) \
  X(SDL_RenderCopy) X(SDL_RenderPresent) X(SDL_SetRenderDrawColor) X(SDL_RenderFillRect)

// avdevice is listed and never loaded by this program; its one entry point is typed here
// because its headers are not a build dependency.
#define VM_AVDEVICE_ENTRIES(X) X(avdevice_register_all)
// clang-format on

namespace lav {
// The ::name refers to the library's own global declaration, so each pointer has that function's
// exact type. Being inline makes it one variable shared by every file that includes this header,
// so a pointer set once is seen everywhere.
#define VM_DECLARE_ENTRY(name) inline decltype(&::name) name = nullptr;
// Each X(name) in a list expands to one declaration. For example, X(avcodec_version) becomes a
// null lav::avcodec_version of the type of &::avcodec_version. The avdevice list is not expanded
// here, because its function is not declared where decltype could see it.
VM_AVCODEC_ENTRIES(VM_DECLARE_ENTRY)
VM_AVFILTER_ENTRIES(VM_DECLARE_ENTRY)
VM_AVFORMAT_ENTRIES(VM_DECLARE_ENTRY)
VM_AVUTIL_ENTRIES(VM_DECLARE_ENTRY)
VM_SWSCALE_ENTRIES(VM_DECLARE_ENTRY)
VM_SWRESAMPLE_ENTRIES(VM_DECLARE_ENTRY)
VM_CRT_ENTRIES(VM_DECLARE_ENTRY)
VM_SDL_ENTRIES(VM_DECLARE_ENTRY)
#undef VM_DECLARE_ENTRY
inline void (*avdevice_register_all)() = nullptr;
}  // namespace lav
