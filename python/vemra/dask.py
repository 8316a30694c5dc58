"""vemra.calculate over a dask DataFrame, for cohorts larger than one
machine: each partition is one pandas frame that a worker calculates with
vemra.calculate, so every row gets the same digits and status as in one
process.

    >>> import dask.dataframe as dd
    >>> import vemra.dask
    >>> cohort = dd.read_csv("registry-*.csv")
    >>> result = vemra.dask.calculate(cohort, "Glucose", "Insulin")
    >>> result.to_parquet("registry-vemra/")

Needs dask's dataframe part (and distributed for a cluster); the vemra package
must be installed on every worker.
"""
import dask.dataframe as dd
from dask.dataframe.utils import make_meta

import vemra


def calculate(ddf, glucose="Glucose", hormone="Insulin", kind="insulin", *, glucose_unit=None, hormone_unit=None,
              factors=None, check_ranges=True, threads=1, decimal=".", overwrite=False, lang=None):
    """The dask DataFrame with the columns "%B", "%S", "IR" and "status"
    appended, as vemra.calculate appends them to a pandas frame, partition by
    partition. Lazy: nothing is calculated until the result is computed or
    written.

    The arguments are those of vemra.calculate, whose help describes them,
    the accepted ranges and the status texts. They are checked here, on the
    empty frame that describes the columns, so that a bad argument raises
    TypeError or ValueError at once rather than on a worker. threads is per partition:
    dask already runs one partition on each worker thread, so the default is
    1; give None (every core) when each worker has one thread and the
    machine to itself.
    """
    if not isinstance(ddf, dd.DataFrame):
        raise TypeError(f"vemra.dask.calculate takes a dask DataFrame, not {type(ddf).__name__}")
    arguments = dict(glucose=glucose, hormone=hormone, kind=kind, glucose_unit=glucose_unit,
                     hormone_unit=hormone_unit, factors=factors, check_ranges=check_ranges, threads=threads,
                     decimal=decimal, overwrite=overwrite, lang=lang)
    meta = vemra.calculate(make_meta(ddf), **arguments)
    return ddf.map_partitions(vemra.calculate, meta=meta, **arguments)
