#!/usr/bin/perl
# Peer for the okikae benchmark: rewrites standard input to standard output, line by line, by
# an ordered list of literal pairs, every pair a precompiled quoted pattern applied with s///g.
# The pair file holds one pair a line: search text and replacement text in hexadecimal,
# separated by a colon.
use strict;
use warnings;

open(my $list, '<', $ARGV[0]) or die "$ARGV[0]: $!\n";
my @pairs;
while (my $entry = <$list>) {
    chomp $entry;
    my ($search, $replacement) = map { pack('H*', $_) } split(/:/, $entry, -1);
    push @pairs, [qr/\Q$search\E/, $replacement];
}
close($list);

binmode(STDIN);
binmode(STDOUT);
while (my $line = <STDIN>) {
    $line =~ s/$_->[0]/$_->[1]/g for @pairs;
    print $line;
}
