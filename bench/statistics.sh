# Helpers shared by the benchmark scripts, sourced by them: figures over the columns of a results
# file, one run a line.

median() {  # of column $2 in file $1
  sort -g -k"$2,$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END { print v[int((NR + 1) / 2)] }'
}

largest() {  # of column $2 in file $1
  sort -g -k"$2,$2" "$1" | tail -n 1 | awk -v c="$2" '{ print $c }'
}
