# Sourced by the cases that read dumped frames with OCR (tesseract-ocr, installed by scripts/setup):
# read_frames FRAMES PROBE WORK prints one line a frame, its number then the words read. Each frame
# is read as the probe prepares it (its texts black on white, twice the size, without the alpha
# the dump keeps) in sparse-text mode, one OCR thread at a time: the machine is shared.
read_frames() {
  export OMP_THREAD_LIMIT=1
  for read_f in "$1"/*.png; do
    read_n=$(basename "$read_f" .png | sed 's/^frame_0*//')
    "$2" "$read_f" --for-ocr "$3/luma.pgm" || return 1
    echo "${read_n:-0} $(tesseract "$3/luma.pgm" - --psm 11 2> /dev/null | tr '\n' ' ')"
  done
}
